#pragma once
// Loading the fixture images into CNTFSDrive, reading their manifests, and
// running The Sleuth Kit beside the engine.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ntfs/fixups.h"
#include "ntfs/mft_record.h"
#include "ntfs/name_text.h"
#include "ntfs/ntfs_drive.h"
#include "platform/data_sink.h"
#include "platform/result_codes.h"
#include "platform/volume.h"
#include "test_support.h"
#include "ui/memory_ports.h"

namespace tovane::test {

struct LoadedImage {
  VolumeHandle volume;
  CNTFSDrive drive;
  ScriptedMessages messages;
  uint32_t records = 0;
  int result = -1;
};

// Opens `path` (an NTFS volume that starts `offset` bytes in) and loads its
// MFT. Null when the image is not there.
inline std::unique_ptr<LoadedImage> LoadImage(const std::string& path, uint64_t offset = 0) {
  if (path.empty() || !std::filesystem::exists(U8Path(path))) return nullptr;
  auto image = std::make_unique<LoadedImage>();
  VolumeHandle volume;
  if (OpenVolume(path, VolumeAccess::ReadOnly, &volume) != kOk) return nullptr;
  image->volume = offset == 0 ? volume : MakeOffsetVolume(volume, offset);
  image->drive.SetPorts(&image->messages, nullptr);
  image->drive.SetVolumeHandle(image->volume);
  image->drive.SetVolumeOrigin(0, 512, false);
  image->result = image->drive.Initialize(&image->records);
  return image;
}

inline std::vector<uint8_t> CopyData(CNTFSDrive& drive, uint32_t index, int* result) {
  MemorySink sink;
  *result = drive.CopyRecordData(index, sink, 0, nullptr);
  return sink.bytes();
}

// Every record of the loaded MFT that has a name, live or deleted, with
// its path from the root in the manifest's form ("/a/b/name").
struct RecordEntry {
  uint32_t index = 0;
  bool inUse = false;
  bool folder = false;
  std::string name;
  std::string path;
};

inline std::vector<RecordEntry> AllRecords(CNTFSDrive& drive) {
  std::vector<RecordEntry> out;
  const auto mft = drive.MftBuffer();
  const uint32_t size = drive.RecordSize();
  std::vector<uint8_t> record(size);
  for (uint32_t i = 16; i < drive.RecordCount(); ++i) {
    std::copy(mft.begin() + static_cast<ptrdiff_t>(uint64_t{i} * size),
              mft.begin() + static_cast<ptrdiff_t>(uint64_t{i + 1} * size), record.begin());
    ApplyFixups(record);
    if (record[0] != 'F') continue;
    CMFTRecord parser;
    parser.SetGeometry(0, size, drive.ClusterSize());
    if (parser.ParseRecord(record) != kOk || !parser.HasName()) continue;
    RecordEntry e;
    e.index = i;
    e.inUse = parser.InUse();
    e.folder = (parser.NameFlags() & 0x10000000u) != 0;
    AppendUtf16LeAsUtf8(parser.Name(), &e.name);
    std::string parent;
    drive.BuildParentPath(parser.ParentReference(), &parent);
    e.path = parent == "." ? "/" : "/" + parent + "/";
    for (auto& c : e.path)
      if (c == '\\') c = '/';
    e.path += e.name;
    out.push_back(e);
  }
  return out;
}

struct TruthRow {
  std::string state, kind, path;
  uint64_t size = 0;
  std::string sha256, notes;
  bool Tagged(const std::string& tag) const {
    std::stringstream s(notes);
    for (std::string t; std::getline(s, t, ',');)
      if (t == tag) return true;
    return false;
  }
  // The named streams: "stream:NAME" tags.
  std::vector<std::string> Streams() const {
    std::vector<std::string> out;
    std::stringstream s(notes);
    for (std::string t; std::getline(s, t, ',');)
      if (t.rfind("stream:", 0) == 0) out.push_back(t.substr(7));
    return out;
  }
};

inline std::vector<TruthRow> ReadTruth(const std::string& image) {
  std::vector<TruthRow> rows;
  std::ifstream in(U8Path(FixturePath(image + ".truth.tsv")));
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::stringstream s(line);
    TruthRow r;
    std::string size;
    std::getline(s, r.state, '\t');
    std::getline(s, r.kind, '\t');
    std::getline(s, r.path, '\t');
    std::getline(s, size, '\t');
    std::getline(s, r.sha256, '\t');
    std::getline(s, r.notes, '\t');
    r.size = std::stoull(size);
    rows.push_back(r);
  }
  return rows;
}

// A command's standard output (the paths given to it are our own).
inline std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace tovane::test

#pragma once
// Loading the fixture images into CNTFSDrive and listing their records.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ui/event_messages.h"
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
  EventMessages events{&messages};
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
  image->drive.SetEventSink(&image->events);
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
  FileDetail detail;
  for (uint32_t i = 16; i < drive.RecordCount(); ++i) {
    if (drive.GetRecordDetail(i, &detail, true) != kOk || detail.name.empty()) continue;
    RecordEntry e;
    e.index = i;
    e.inUse = detail.inUse;
    e.folder = detail.IsFolder();
    e.name = detail.name;
    e.path = detail.path == "." ? "/" : "/" + detail.path + "/";
    for (auto& c : e.path)
      if (c == '\\') c = '/';
    e.path += e.name;
    out.push_back(e);
  }
  return out;
}

// TruthRow, ReadTruth, RunCommand and Quote come from test_support.h.

}  // namespace tovane::test

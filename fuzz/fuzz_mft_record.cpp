// The MFT record parser. Input: up to four file records in their on-disk
// form (update sequence not yet applied); 4096 bytes each when the first
// one's header says so, 1024 otherwise. Record 0 of the input is the record
// asked about, MFT record 16; the others are records 17 to 19, for its
// $ATTRIBUTE_LIST to name. The input is also the volume its runs point into.
//
// Each record goes through the names-only parse (as the scan lists it), the
// name parse of the parent walk, the data parse of record 0 (as the MFT is
// loaded), the copy of its streams (as recovery writes them), and the
// full scan's question about a found cluster.

#include <array>
#include <memory>
#include <vector>

#include "ui/event_messages.h"
#include "fuzz_support.h"
#include "hand_built_ntfs.h"
#include "ntfs/fixups.h"
#include "ntfs/mft_record.h"
#include "ntfs/ntfs_drive.h"
#include "platform/le_reader.h"
#include "platform/text.h"
#include "ui/memory_ports.h"

using namespace tovane;
using namespace tovane::fuzz;

namespace {

constexpr uint32_t kFirstRecord = 16;
constexpr size_t kMaxRecords = 4;
// The data parse allocates what the record claims, up to 1 GiB by design;
// claims above this are left to the unit tests, so that each run stays fast.

class InputRecords : public RecordSource {
 public:
  explicit InputRecords(const std::vector<std::vector<uint8_t>>& records) : records_(records) {}
  Result FetchRecord(uint64_t index, std::span<uint8_t> out) override {
    if (index < kFirstRecord || index - kFirstRecord >= records_.size()) return kResultIndexPastMft;
    const auto& r = records_[static_cast<size_t>(index - kFirstRecord)];
    if (out.size() < r.size()) return kErrInvalidParameter;
    std::copy(r.begin(), r.end(), out.begin());
    return kOk;
  }

 private:
  const std::vector<std::vector<uint8_t>>& records_;
};

bool Inside(std::span<const uint8_t> part, std::span<const uint8_t> whole) {
  return part.empty() || (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

// A drive whose MFT loaded from a minimal volume, for the full scan's
// records; one per record size.
CNTFSDrive& FullScanDrive(uint32_t recordSize) {
  static std::array<std::unique_ptr<CNTFSDrive>, 2> drives;
  auto& drive = drives[recordSize == 4096 ? 1 : 0];
  if (!drive) {
    test::ImageBuilder::Geometry g;
    g.recordSize = recordSize;
    g.totalClusters = 64;
    g.mftLcn = 8;
    g.mirrorLcn = 4;
    g.mftRecords = 16;
    drive = std::make_unique<CNTFSDrive>();
    drive->SetVolumeHandle(test::ImageBuilder(g).Volume());
    drive->SetVolumeOrigin(0, 512, false);
    uint32_t count = 0;
    FUZZ_CHECK(drive->Initialize(&count) == kOk);
  }
  return *drive;
}

void CheckDetail(int code, const FileDetail& detail) {
  FUZZ_CHECK(code == kOk || code == kResultRecordUnusable || code == kResultValueOutside);
  if (code != kOk) return;
  FUZZ_CHECK(IsValidUtf8(detail.name));
  FUZZ_CHECK(IsValidUtf8(detail.path));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 0x30) return 0;
  const uint32_t recordSize = size >= 4096 && LoadU32(data + 0x1C) == 4096 ? 4096 : 1024;
  // Clusters of 512 to 4096 bytes, from a header byte no parser reads.
  const uint32_t clusterSize = 512u << (data[0x1E] & 3);
  std::vector<std::vector<uint8_t>> records;
  for (size_t at = 0; at < size && records.size() < kMaxRecords; at += recordSize) {
    std::vector<uint8_t> r(recordSize, 0);
    std::copy(data + at, data + std::min<size_t>(size, at + recordSize), r.begin());
    ApplyFixups(r);
    records.push_back(std::move(r));
  }
  const std::span<const uint8_t> record = records[0];

  InputVolume volume({data, size});
  AnsweringMessages messages;
  EventMessages events(&messages);
  InputRecords source(records);
  auto prepare = [&](CMFTRecord& r) {
    r.SetVolumeHandle(&volume);
    r.SetEventSink(&events);
    r.SetRecordSource(&source);
    FUZZ_CHECK(r.SetGeometry(0, recordSize, clusterSize, volume.Size() / clusterSize) == kOk);
  };

  // Names only, both as the normal scan (in-use records refused) and as a
  // live record's details are asked.
  for (const bool rejectInUse : {true, false}) {
    CMFTRecord parser;
    prepare(parser);
    parser.SetRejectInUse(rejectInUse);
    const int code = parser.ParseRecord(record);
    FUZZ_CHECK(code == kOk || code == kResultRecordUnusable || code == kResultValueOutside);
    if (code != kOk) continue;
    FUZZ_CHECK(Inside(parser.Name(), record));
  }
  {
    CMFTRecord parser;
    prepare(parser);
    const int code = parser.ParseNameOnly(record);
    FUZZ_CHECK(code == kOk || code == kErrInvalidParameter || code == kResultRecordUnusable ||
               code == kResultValueOutside);
    if (code == kOk) FUZZ_CHECK(Inside(parser.Name(), record));
  }

  // Where an MFT lies, read from its record 0: its runs, and those its
  // extension records hold (fetched from the input as the volume).
  {
    ParsedRecord parsed;
    if (ParseFileRecord(record, recordSize, false, &parsed) == kOk) {
      const ClusterReader clusters(&volume, 0, clusterSize, volume.Size() / clusterSize, &events);
      MftLayout layout;
      const int code = ReadMftLayout(record, parsed, recordSize, clusters, &layout);
      FUZZ_CHECK(code == kOk || code == kResultTooFragmented || code == kResultNoMft || code == kResultValueOutside ||
                 code == kErrInvalidParameter);
      const MftRunTable& runs = layout.runs;
      FUZZ_CHECK(runs.count == runs.lengths.size() && runs.count == runs.offsets.size() &&
                 runs.count == runs.vcns.size());
      FUZZ_CHECK(layout.dataSize <= volume.Size() || volume.Size() == 0);
      FUZZ_CHECK(Inside(layout.fileName, record) || Inside(layout.fileName, layout.nameRecord));
    }
  }

  // What recovery writes: the unnamed stream and every named one.
  {
    CMFTRecord parser;
    prepare(parser);
    StreamLayout layout;
    const int code = parser.CollectStream(record, kFirstRecord, 0x80, {}, &layout);
    FUZZ_CHECK(code == kOk || code == kResultValueOutside);
    for (size_t i = 1; i < layout.runs.size(); ++i)
      FUZZ_CHECK(layout.runs[i].vcn >= layout.runs[i - 1].vcn + layout.runs[i - 1].length);

    CountingSink sink;
    MemoryProgress progress;
    parser.CopyStreamsToFile(record, kFirstRecord, sink, 0, &progress);
    std::vector<NamedStream> streams;
    parser.ListNamedStreams(record, kFirstRecord, &streams);
    for (const auto& stream : streams) {
      FUZZ_CHECK(IsValidUtf8(stream.name));
      const std::u16string wide = Utf8ToUtf16(stream.name);
      std::vector<uint8_t> name(wide.size() * 2);
      for (size_t i = 0; i < wide.size(); ++i) StoreU16(&name[2 * i], static_cast<uint16_t>(wide[i]));
      sink.NextFile();
      parser.CopyNamedStream(record, kFirstRecord, name, sink, &progress);
    }
  }

  // The full scan: the records as one found unit.
  {
    CNTFSDrive& drive = FullScanDrive(recordSize);
    const uint32_t unit = drive.FullScanUnitSize();
    std::vector<uint8_t> bytes(unit, 0);
    std::copy(data, data + std::min<size_t>(size, unit), bytes.begin());
    const uint32_t perUnit = unit / recordSize;
    FileDetail detail;
    for (uint32_t j = 0; j < perUnit; ++j) {
      const auto found = std::span<const uint8_t>(bytes).subspan(size_t{j} * recordSize, recordSize);
      CheckDetail(drive.DetailOfFoundRecord(found, &detail), detail);
    }
  }
  return 0;
}

// The raw form of an encrypted file, as recovery writes it. Input:
//   0..2   the stream's size (22 bits)
//   3      bit 0: $EFS non-resident; bit 1: no $EFS; bits 2-3: cluster size
//   4      n, then n bytes: the run list of the encrypted $DATA
//   then   m (u16, at most 2048), then m bytes: the $EFS value (or its run
//          list when non-resident)
// The whole input is also the volume the runs point into. A record is built
// around these; its copy must be the fixed header, the $EFS value, the
// stream header and the cipher text cut into segments, byte for byte.

#include <vector>

#include "ui/event_messages.h"
#include "fuzz_support.h"
#include "hand_built_ntfs.h"
#include "ntfs/efs_raw.h"
#include "ntfs/fixups.h"
#include "ntfs/mft_record.h"
#include "ntfs/run_list.h"
#include "platform/le_reader.h"
#include "ui/memory_ports.h"

using namespace tovane;
using namespace tovane::fuzz;

namespace {

constexpr uint32_t kRecordSize = 4096;
constexpr size_t kMaxEfsBytes = 2048;

void Append(std::vector<uint8_t>* out, std::span<const uint8_t> bytes) { out->insert(out->end(), bytes.begin(), bytes.end()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LeReader in({data, size});
  const uint32_t fileSize = (in.U16(0) | (uint32_t{in.U8(2)} << 16)) & 0x3FFFFF;
  const uint8_t options = in.U8(3);
  const size_t runBytes = in.U8(4);
  const auto runList = in.Bytes(5, runBytes);
  const size_t efsBytes = std::min<size_t>(in.U16(5 + runBytes), kMaxEfsBytes);
  const auto efs = in.Bytes(7 + runBytes, efsBytes);
  if (!in.ok()) return 0;
  const bool efsNonResident = (options & 1) != 0;
  const bool hasEfs = (options & 2) == 0;
  const uint32_t clusterSize = 512u << ((options >> 2) & 3);

  InputVolume volume({data, size});
  const uint64_t totalClusters = volume.Size() / clusterSize;

  // The run list as the record holds it: with its end mark, padded with
  // zeros to the attribute's 8-byte aligned end.
  std::vector<uint8_t> held(runList.begin(), runList.end());
  held.resize(test::RecordBuilder::Align8(held.size() + 1), 0);
  std::vector<DataRun> runs;
  DecodeRunList(held, 0, SIZE_MAX, &runs);
  const uint64_t clusters = (uint64_t{fileSize} + clusterSize - 1) / clusterSize;
  test::RecordBuilder builder(kRecordSize);
  builder.StandardInformation(1, 2, 3, 4, 0x4020).FileName(5, "secret.bin", 1, 0x4020, fileSize);
  test::RecordBuilder::NonResidentSpec cipher;
  cipher.runList.assign(runList.begin(), runList.end());
  cipher.runList.push_back(0);
  cipher.allocated = clusters * clusterSize;
  cipher.dataSize = fileSize;
  cipher.highestVcn = clusters == 0 ? 0 : clusters - 1;
  cipher.flags = 0x4000;
  builder.NonResidentData(cipher);
  const std::vector<uint8_t> efsValue(efs.begin(), efs.end());
  if (hasEfs && !efsNonResident) builder.Resident(0x100, efsValue, "$EFS");
  if (hasEfs && efsNonResident) {
    test::RecordBuilder::NonResidentSpec meta;
    meta.runList = efsValue;
    meta.runList.push_back(0);
    meta.name = "$EFS";
    meta.dataSize = meta.allocated = efsBytes;
    builder.NonResident(0x100, meta);
  }
  std::vector<uint8_t> record = builder.Build();
  ApplyFixups(record);

  CMFTRecord parser;
  AnsweringMessages messages;
  EventMessages events(&messages);
  parser.SetVolumeHandle(&volume);
  parser.SetEventSink(&events);
  FUZZ_CHECK(parser.SetGeometry(0, kRecordSize, clusterSize, totalClusters) == kOk);
  MemorySink out;
  MemoryProgress progress;
  const int code = parser.CopyStreamsToFile(record, 16, out, fileSize, &progress);
  if (code != kOk || !hasEfs) return 0;
  const auto& written = out.bytes();
  const auto fileHeader = EfsFileHeader();
  FUZZ_CHECK(written.size() >= fileHeader.size() && std::equal(fileHeader.begin(), fileHeader.end(), written.begin()));
  if (efsNonResident) return 0;

  // The expected form, built from its parts: the cipher text is the run
  // list's clusters from the start up to the first hole, one cluster past
  // the last whole one of the stream at most.
  // Counted in clusters and cut to what the text can take, so that a run
  // that claims 2^55 clusters does not wrap the sums.
  const uint64_t limit = EfsDataLength(fileSize, clusterSize);
  const uint64_t limitClusters = (limit + clusterSize - 1) / clusterSize;
  uint64_t available = 0;
  for (const auto& run : runs) {
    if (run.sparse || run.vcn != available) break;
    if (run.length >= limitClusters - available) {
      available = limitClusters;
      break;
    }
    available += run.length;
  }
  const uint64_t length = std::min<uint64_t>(available * clusterSize, limit);
  std::vector<uint8_t> text;
  uint64_t vcn = 0;
  for (const auto& run : runs) {  // the runs up to `available`, in order
    if (vcn * clusterSize >= length) break;
    const uint64_t take = std::min<uint64_t>(run.length, limitClusters - vcn);
    if (run.lcn > (UINT64_MAX - take) / clusterSize) return 0;  // no place on any volume
    const uint64_t bytes = std::min<uint64_t>(take * clusterSize, length - vcn * clusterSize);
    const size_t at = text.size();
    text.resize(at + static_cast<size_t>(bytes));
    FUZZ_CHECK(volume.ReadAt(run.lcn * clusterSize, text.data() + at, static_cast<size_t>(bytes)) == kOk);
    vcn += take;
  }
  const bool segmented = fileSize > kEfsSegmentSize;
  if (segmented) SegmentEfsData(&text, fileSize);

  // The value as the attribute holds it: from 0x20 (after the name) to the
  // attribute's 8-byte aligned end.
  std::vector<uint8_t> attribute(0x20 + test::RecordBuilder::Align8(efsBytes), 0);
  std::copy(efsValue.begin(), efsValue.end(), attribute.begin() + 0x20);
  std::vector<uint8_t> expected(fileHeader.begin(), fileHeader.end());
  Append(&expected, EfsValueFromResident(attribute));
  Append(&expected, EfsStreamHeader(fileSize, segmented));
  Append(&expected, text);
  FUZZ_CHECK(written.size() == expected.size());
  FUZZ_CHECK(written == expected);
  return 0;
}

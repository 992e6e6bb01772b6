// Run-list decoding. Input: 8 bytes of starting VCN, a cluster-size shift,
// then the run list. Besides staying inside its bytes, the decoder must
// hand out runs that follow each other without gaps or overflow, and the
// MFT's run table must find every run's clusters where the runs put them.

#include <vector>

#include "fuzz_support.h"
#include "ntfs/mft_layout.h"
#include "ntfs/mft_record.h"
#include "ntfs/run_list.h"
#include "platform/le_reader.h"

using namespace tovane;
using namespace tovane::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 9) return 0;
  // Any start the header may claim, the top VCNs included.
  const uint64_t startVcn = LoadU64(data);
  const uint32_t clusterSize = 512u << (data[8] % 8);
  const std::span<const uint8_t> bytes(data + 9, size - 9);

  RunListDecoder decoder(bytes, startVcn);
  std::vector<DataRun> runs;
  DataRun run;
  uint64_t vcn = startVcn;
  uint64_t lcn = 0;
  RunListDecoder::Status status;
  // A run takes two bytes at least; one more pass sees the end.
  while ((status = decoder.Next(&run)) == RunListDecoder::kRun) {
    FUZZ_CHECK(runs.size() < bytes.size() / 2);
    FUZZ_CHECK(run.length > 0);
    FUZZ_CHECK(run.vcn == vcn);
    FUZZ_CHECK(run.length <= UINT64_MAX - run.vcn);
    if (!run.sparse) {
      FUZZ_CHECK(run.lcn <= static_cast<uint64_t>(INT64_MAX));
      FUZZ_CHECK(run.lcn == lcn + static_cast<uint64_t>(run.lcnOffset));
      lcn = run.lcn;
    }
    vcn = run.vcn + run.length;
    FUZZ_CHECK(decoder.NextVcn() == vcn);
    runs.push_back(run);
  }
  FUZZ_CHECK(decoder.Next(&run) == RunListDecoder::kEnd);

  // The whole-list form agrees with the step by step one, and its limit cuts
  // the list where it says.
  for (const size_t maxRuns : {runs.size(), runs.size() / 2}) {
    std::vector<DataRun> again;
    const auto whole = DecodeRunList(bytes, startVcn, maxRuns, &again);
    FUZZ_CHECK(again.size() == std::min(maxRuns, runs.size()));
    FUZZ_CHECK(whole == (maxRuns < runs.size() ? RunListDecoder::kRun : status));
    for (size_t i = 0; i < again.size(); ++i)
      FUZZ_CHECK(again[i].vcn == runs[i].vcn && again[i].length == runs[i].length &&
                 again[i].sparse == runs[i].sparse && again[i].lcn == runs[i].lcn);
  }

  // The MFT keeps its runs' places relative to each other; each run's first
  // cluster must be found where the run list put it.
  MftRunTable table;
  for (const auto& r : runs)
    if (!r.sparse) table.Add(r.vcn, r.length, r.lcn);
  for (const auto& r : runs) {
    if (r.sparse || r.vcn > UINT64_MAX / clusterSize || r.lcn > UINT64_MAX / clusterSize) continue;
    uint64_t at = 0;
    FUZZ_CHECK(table.Locate(r.vcn * clusterSize + 1, clusterSize, &at));
    FUZZ_CHECK(at == r.lcn * clusterSize + 1);
  }
  return 0;
}

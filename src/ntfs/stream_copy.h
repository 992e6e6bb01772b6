#pragma once
// Writes a gathered stream out byte for byte: resident bytes, plain runs
// (holes and bytes past the initialized size as zeros), compression units,
// and an encrypted file in the raw form the system's import takes.

#include <cstdint>

#include "ntfs/cluster_reader.h"
#include "ntfs/stream_layout.h"
#include "platform/data_sink.h"
#include "platform/result_codes.h"

namespace tovane {

class Progress;

class StreamCopier {
 public:
  explicit StreamCopier(const ClusterReader& clusters) : clusters_(clusters) {}

  // Writes `stream`, cut to its data size. 0; a read or write error;
  // kResultDataIncomplete when parts of it could not be had (what could
  // be has been written, gaps as zeros).
  Result Copy(const StreamLayout& stream, DataSink& out, Progress* progress);
  // The raw form of an encrypted unnamed $DATA: a header, the $EFS value
  // (`efs`, when found), and the cipher text in 64 KiB segments. Without
  // $EFS, the cipher text alone.
  Result CopyEncrypted(const StreamLayout& data, const StreamLayout& efs, DataSink& out, Progress* progress);

 private:
  Result CopyRuns(const StreamLayout& stream, DataSink& out, Progress* progress, bool* incomplete);
  Result CopyCompressed(const StreamLayout& stream, DataSink& out, Progress* progress, bool* incomplete);
  Result WriteZeros(DataSink& out, uint64_t bytes, Progress* progress);

  const ClusterReader& clusters_;
};

}  // namespace tovane

#include "ntfs/cluster_reader.h"

#include <algorithm>
#include <cstdint>


namespace tovane {
namespace {

// Reads go to the volume in pieces of at most 128 clusters.
constexpr uint64_t kClustersPerRead = 128;

}  // namespace

Result ClusterReader::ReadRaw(uint64_t lcn, std::span<uint8_t> dest, size_t* got) const {
  *got = 0;
  if (volume_ == nullptr || clusterSize_ == 0) return kErrInvalidHandle;
  const uint64_t clusters = dest.size() / clusterSize_;
  if (clusters == 0) return kOk;
  // The Windows build positions the handle first; an offset past what a
  // signed 64-bit position holds is where that fails.
  const uint64_t reachable = (static_cast<uint64_t>(INT64_MAX) - volumeStart_) / clusterSize_;
  if (lcn > reachable || clusters > reachable - lcn) {
    ReportText(events_, EngineEventKind::Caution, kTextReadRawSeekFailed);
    return kErrNegativeSeek;
  }
  // Clusters past the end of the volume belong to whatever follows it.
  if (totalClusters_ != 0 && (lcn >= totalClusters_ || clusters > totalClusters_ - lcn)) return kErrHandleEof;
  for (uint64_t done = 0; done < clusters;) {
    const uint64_t n = std::min(kClustersPerRead, clusters - done);
    const uint64_t offset = volumeStart_ + (lcn + done) * clusterSize_;
    const Result r =
        volume_->ReadAt(offset, dest.data() + done * clusterSize_, static_cast<size_t>(n * clusterSize_));
    if (r != kOk) return r;
    done += n;
    *got = static_cast<size_t>(done * clusterSize_);
  }
  return kOk;
}

Result ClusterReader::ReadClusters(uint64_t lcn, uint64_t count, uint8_t* dest) const {
  size_t got = 0;
  return ReadRaw(lcn, std::span<uint8_t>(dest, static_cast<size_t>(count * clusterSize_)), &got);
}

}  // namespace tovane

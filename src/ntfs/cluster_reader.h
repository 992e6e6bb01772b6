#pragma once
// The clusters of one NTFS volume, read through its Volume: whole clusters,
// in pieces of at most 128, never past the volume's last cluster.

#include <cstddef>
#include <cstdint>
#include <span>

#include "found/engine_event.h"
#include "platform/result_codes.h"
#include "platform/volume.h"

namespace tovane {

inline constexpr const char* kTextReadRawSeekFailed = "CMFTRecord::ReadRaw#SetFilePointer Failed!!";

class ClusterReader {
 public:
  ClusterReader() = default;
  // `totalClusters` bounds every read (0: no bound known). Where a position
  // cannot be reached, kTextReadRawSeekFailed goes to `events` as a
  // failed seek (may be null).
  ClusterReader(Volume* volume, uint64_t volumeStart, uint32_t clusterSize, uint64_t totalClusters,
                EventSink* events)
      : volume_(volume),
        volumeStart_(volumeStart),
        clusterSize_(clusterSize),
        totalClusters_(totalClusters),
        events_(events) {}

  // Reads `dest.size()` bytes, rounded down to whole clusters, from `lcn`
  // on. Returns 0 or the first error (kErrHandleEof for clusters past the
  // volume, kErrNegativeSeek for a position no volume has); `*got` holds
  // the bytes read.
  Result ReadRaw(uint64_t lcn, std::span<uint8_t> dest, size_t* got) const;
  Result ReadClusters(uint64_t lcn, uint64_t count, uint8_t* dest) const;

  Volume* volume() const { return volume_; }
  uint64_t VolumeStart() const { return volumeStart_; }
  uint32_t ClusterSize() const { return clusterSize_; }
  uint64_t TotalClusters() const { return totalClusters_; }
  EventSink* Events() const { return events_; }

 private:
  Volume* volume_ = nullptr;
  uint64_t volumeStart_ = 0;
  uint32_t clusterSize_ = 0;
  uint64_t totalClusters_ = 0;
  EventSink* events_ = nullptr;
};

}  // namespace tovane

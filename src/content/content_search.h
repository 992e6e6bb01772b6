#pragma once
// The content search's pass over a volume: every free cluster of the data
// area read once, in order, in large pieces read ahead; at every sector's
// start in them the detectors whose head test passes are tried, and a file
// found is handed on and passed over (its inside is never searched again:
// an EXIF thumbnail is no file of its own). A detector may read past the
// piece, and past free clusters, as far as the file's structure goes.

#include <atomic>
#include <cstdint>
#include <functional>

#include "content/detection.h"
#include "found/file_system_engine.h"

namespace tovane {

class ContentSearch {
 public:
  // `step`: where candidates may start, every so many bytes from the
  // volume's start (its sector size).
  ContentSearch(Volume& volume, const DataArea& area, uint32_t step);

  // Bytes of the free clusters: what the search reads.
  uint64_t FreeBytes();

  // Searches; each file found goes to `found` with its offset on the
  // volume, `progress` hears the free bytes passed of FreeBytes(), and a
  // piece that cannot be read goes to `failed` (the search goes on past
  // it). 0, also when stopped.
  Result Run(const std::function<void(uint64_t offset, Detection& detection)>& found,
             const std::function<void(uint64_t done, uint64_t total)>& progress,
             const std::function<void(Result code)>& failed, const std::atomic<bool>* stop);

 private:
  uint64_t ClusterOffset(uint64_t cluster) const { return area_.lowOffset + (cluster - area_.map->Low()) * area_.clusterBytes; }
  uint64_t FreeBetween(uint64_t from, uint64_t to) const;

  Volume& volume_;
  DataArea area_;
  uint32_t step_;
  uint64_t freeBytes_ = 0;
  bool counted_ = false;
};

}  // namespace tovane

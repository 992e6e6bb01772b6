#pragma once
// Where a former file system's clusters lay: its cluster size and the byte
// offset of its cluster 2, told by its folders. A FAT folder's "." entry
// names the cluster it lies in, so every folder found is one equation
// offset = start + (cluster - 2) x size; the geometry most of them agree on
// (and under which their ".." entries lead to one another) is taken. An
// exFAT folder's entry set names the first cluster of the folder, where
// entry sets must begin.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "former/former_traces.h"
#include "found/entry_key.h"

namespace tovane {

struct FormerGeometry {
  FormerFileSystem fileSystem = FormerFileSystem::Fat32;
  uint64_t dataStart = 0;  // byte offset on the volume of cluster 2
  uint8_t clusterShift = 9;
  bool operator==(const FormerGeometry&) const = default;

  uint64_t ClusterBytes() const { return uint64_t{1} << clusterShift; }
  // Byte offset of cluster `cluster` (2 or more).
  uint64_t ClusterOffset(uint64_t cluster) const { return dataStart + ((cluster - 2) << clusterShift); }
  // The cluster that holds byte `offset`; 0 before cluster 2.
  uint64_t ClusterAt(uint64_t offset) const {
    return offset < dataStart ? 0 : 2 + ((offset - dataStart) >> clusterShift);
  }
};

// Cluster sizes a former file system can have had: FAT up to 64 KiB, exFAT
// up to 32 MiB.
inline constexpr uint8_t kMinClusterShift = 9;
inline constexpr uint8_t kMaxFatClusterShift = 16;
inline constexpr uint8_t kMaxExfatClusterShift = 25;

struct GeometryCandidate {
  FormerGeometry geometry;
  // The traces (indices) that agree with it.
  std::vector<size_t> members;
  // How well they agree: folders placed, and links between them.
  int64_t score = 0;
};

// The geometries the FAT folders `among` (indices into `dots`) agree on, the
// best first, at most `limit`. `preferred` (the present file system's, when
// it is one of FAT's kind) wins a tie.
std::vector<GeometryCandidate> FatGeometryCandidates(const std::vector<FatDotTrace>& dots,
                                                     const std::vector<size_t>& among,
                                                     const std::optional<FormerGeometry>& preferred, size_t limit);

// The same for exFAT entry sets: geometries under which the folders' sets
// name first clusters where entry sets begin.
std::vector<GeometryCandidate> ExfatGeometryCandidates(const std::vector<ExfatSetTrace>& sets,
                                                       const std::optional<FormerGeometry>& preferred, size_t limit);

// The FAT type a volume of `volumeBytes` with that geometry had: by its
// count of clusters, as FAT itself decides it; FAT32 where a cluster number
// needed the high half of its entry.
FormerFileSystem FatTypeOf(const FormerGeometry& geometry, uint64_t volumeBytes, bool highWords);

}  // namespace tovane

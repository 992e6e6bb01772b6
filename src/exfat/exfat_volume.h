#pragma once
// ExfatVolume: one exFAT volume. Load reads the boot region (the backup at
// sector 12 when the main one is damaged), the allocation bitmap and the
// up-case table; the FAT is read in pages as chains need it. The two scans
// hand every deleted file and folder they list to an ExfatEntrySink; the
// row of a list is made elsewhere. Recovery and the wipe work from an entry
// set's location alone (ReadEntrySet), long after the scan.
//
// What it has to tell goes as events to the sink given to SetEventSink; a scan stops
// when the flag given to SetStopFlag is set. Either may be null.

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "exfat/boot_region.h"
#include "exfat/exfat_entry.h"
#include "exfat/upcase_table.h"
#include "found/engine_event.h"
#include "platform/cluster_sequence.h"
#include "platform/volume.h"

namespace tovane {

class VolumeBytesObserver;

class DataSink;
class Progress;

// How the data of a file is found (recovery reports it).
enum class ExfatDataRule {
  Contiguous,  // "no FAT chain": the first cluster and the ones after it
  FatChain,    // the FAT chain, still there and every cluster of it free
  NextFree,    // the chain is gone: the first cluster, then the next free ones
};

class ExfatVolume {
 public:
  // Folders below this depth are not entered.
  static constexpr int kMaxDirectoryDepth = 256;
  // Reads of runs of clusters (free-cluster scan, copy, wipe) are at most
  // this large.
  static constexpr uint32_t kRunBytes = 4u << 20;

  ExfatVolume();
  ~ExfatVolume();
  ExfatVolume(const ExfatVolume&) = delete;
  ExfatVolume& operator=(const ExfatVolume&) = delete;

  void SetVolume(VolumeHandle volume) { m_volume = std::move(volume); }
  // The volume to write through, opened for writing by the wipe; the loaded
  // geometry stays.
  void ReplaceVolume(VolumeHandle volume) { m_volume = std::move(volume); }
  const VolumeHandle& GetVolume() const { return m_volume; }
  void SetEventSink(EventSink* events) { m_events = events; }
  void SetStopFlag(const std::atomic<bool>* stop) { m_stop = stop; }

  // Reads the boot region, the root's allocation bitmap and up-case table.
  // 0; kResultNotThisFs when the volume is not exFAT (nothing shown);
  // kResultVolumeDamaged when it is, but neither boot region is usable or
  // the allocation bitmap is missing; or the error of a failed read. When
  // the backup boot region is used, string 170 is shown.
  Result Load();

  // The directory scan: from the root, depth first, every deleted file with
  // data and every deleted folder whose first cluster is free now; what a
  // deleted folder held went with it and is listed too. A set that runs past
  // its folder's end is read as ReadEntrySet reads it, and listed when its
  // fields are sane, checksum or not (checksumOk tells). A directory that
  // cannot be read is reported (strings 119, 120) and passed over. 0, or
  // the error of a read that ended the scan.
  Result ScanDirectories(ExfatEntrySink& sink, FolderTable& folders, Progress* progress);
  // The free-cluster scan: entry sets in free clusters that the directory
  // scan did not reach as a folder's clusters, listed with folderUnknown.
  // Only sets whose SetChecksum and NameHash match and whose fields fit the
  // volume. 0, or the error of the read that ended it (shown).
  Result ScanFreeClusters(ExfatEntrySink& sink, Progress* progress);
  // Who is shown every run of clusters the free-cluster scan reads (may be
  // null).
  void SetBytesObserver(VolumeBytesObserver* observer) { m_observer = observer; }

  // Reads the entry set whose file entry lies at `setOffset` in cluster
  // `setCluster` again and checks it. A set that runs past the end of its
  // cluster goes on in the directory's next cluster, which only the folder
  // knew: the FAT's link where it is a cluster of the heap, else the
  // cluster that follows, else the next free one; the first of these under
  // which the SetChecksum matches wins. When none does and the set's file
  // and stream entries are sane, the free clusters further on are tried (a
  // folder that shrank after a deletion freed the one its tail is in), and
  // the first under which the SetChecksum matches wins; else the first of
  // the three under which the fields are sane. 0; kErrInvalidParameter for
  // a location off the heap or not on a 32-byte boundary;
  // kResultRecordUnusable when no sane file set lies there; or a read
  // error. `entryOffsets`, when given, receives the volume byte offset of
  // each of the set's entries.
  Result ReadEntrySet(uint32_t setCluster, uint32_t setOffset, ExfatEntry* out,
                   std::vector<uint64_t>* entryOffsets = nullptr);

  // Which rule finds the data of `entry` now.
  ExfatDataRule DataRule(const ExfatEntry& entry);
  // Whether the volume still holds the data of `entry` (a file's up to its
  // valid data length, a folder's clusters), read by that rule.
  Recoverability JudgeEntry(const ExfatEntry& entry);
  // The clusters recovery reads for `entry`, as runs.
  std::vector<ClusterRun> EntryRuns(const ExfatEntry& entry);
  // Writes the data of a file entry to `out`: dataLength bytes, zeros from
  // validDataLength on (nothing past it is read). 0; kErrInvalidParameter
  // when the first cluster is no cluster of the heap; kErrHandleEof when
  // the data runs off the heap (what came before is written); a read error;
  // or the sink's error.
  Result CopyData(const ExfatEntry& entry, DataSink& out, Progress* progress, ExfatDataRule* rule = nullptr);

  // The wipe of one listed entry set, found by its keys: the allocation
  // bitmap is read again, the data clusters recovery would read are zeroed
  // where the bitmap marks them free (none when the first cluster is in use
  // now), then every entry of the set loses its in-use bit and all but its
  // type. 0; kErrInvalidParameter for keys off the volume (nothing written);
  // kResultRecordUnusable when the set there is not the listed one or a live
  // file's (nothing written); kResultVolumeDamaged when the bitmap cannot be
  // read again; or a read or write error.
  Result WipeEntrySet(uint32_t firstCluster, uint32_t setCluster, uint32_t setOffset, Progress* progress);

  // Geometry, as Load left it.
  const ExfatBootSector& Boot() const { return m_boot; }
  bool UsedBackupBootRegion() const { return m_usedBackup; }
  uint32_t BytesPerSector() const { return m_boot.BytesPerSector(); }
  uint32_t BytesPerCluster() const { return m_boot.BytesPerCluster(); }
  uint32_t ClusterCount() const { return m_boot.clusterCount; }
  uint32_t RootCluster() const { return m_boot.rootCluster; }
  const ExfatUpcase& Upcase() const { return m_upcase; }
  // A cluster of the heap: 2 .. ClusterCount() + 1.
  bool IsHeapCluster(uint64_t cluster) const {
    return cluster >= 2 && cluster - 2 < m_boot.clusterCount;
  }
  // The allocation bitmap marks it free (false for clusters off the heap).
  bool IsFree(uint64_t cluster) const;
  // The heap's clusters the bitmap marks free, as loaded.
  const ClusterMap& FreeClusters() const { return m_freeMap; }
  // Byte offset of a heap cluster on the volume.
  uint64_t ClusterOffset(uint32_t cluster) const;
  // The FAT entry of a cluster; false when it cannot be read.
  bool FatEntry(uint32_t cluster, uint32_t* value);

 private:
  struct FatPage;
  class DirectoryStream;
  struct Folder;

  // ReadEntrySet, also handing back the chosen bytes of the set.
  Result LocateEntrySet(uint32_t setCluster, uint32_t setOffset, ExfatEntry* out, std::vector<uint64_t>* entryOffsets,
                     std::vector<uint8_t>* setBytes);
  Result LoadBootRegion();
  Result TryBootRegion(uint64_t firstSector, uint32_t sectorShift, bool* namesExfat);
  Result LoadRootMetadata();
  Result LoadBitmap();
  Result ReadBytes(uint64_t offset, void* buffer, size_t length);
  // Reads `length` bytes of a chain (the FAT's, or one run when `contiguous`).
  Result ReadChain(uint32_t first, uint64_t length, bool contiguous, std::vector<uint8_t>* bytes);
  // The next cluster by the FAT: a heap cluster, or 0.
  uint32_t FatNext(uint32_t cluster);
  uint32_t NextFreeAfter(uint32_t cluster) const;
  // The cluster after `cluster` by `rule`; 0 where the rule runs off the heap.
  uint32_t NextCluster(uint32_t cluster, ExfatDataRule rule);
  // `count` clusters of data from `first` by `rule`; fewer where the rule
  // runs off the heap.
  void PlanClusters(uint32_t first, uint64_t count, ExfatDataRule rule, std::vector<uint32_t>* clusters);
  ExfatDataRule RuleFor(uint32_t first, uint64_t count, bool noFatChain);
  bool Stopped() const { return m_stop && m_stop->load(); }
  void ShowError(Result code);
  bool NameHashMatches(std::span<const uint8_t> set, const std::vector<char16_t>& name) const;
  Result ScanFolder(const Folder& folder, int depth, ExfatEntrySink& sink, FolderTable& folders, Progress* progress);
  void MarkDirCluster(uint32_t cluster);
  bool IsDirCluster(uint32_t cluster) const;
  void ResetFatCache();

  VolumeHandle m_volume;
  EventSink* m_events = nullptr;
  VolumeBytesObserver* m_observer = nullptr;
  const std::atomic<bool>* m_stop = nullptr;

  ExfatBootSector m_boot;
  bool m_loaded = false;
  bool m_usedBackup = false;
  uint32_t m_activeFat = 0;
  uint32_t m_bitmapFirst = 0;
  uint64_t m_bitmapLength = 0;
  std::vector<uint8_t> m_bitmap;
  ExfatUpcase m_upcase;
  // The allocation bitmap as a map of free clusters, with their counts.
  class FreeMap : public ClusterMap {
   public:
    explicit FreeMap(const ExfatVolume& volume) : volume_(volume) {}
    uint64_t Low() const override { return 2; }
    uint64_t High() const override { return uint64_t{volume_.m_boot.clusterCount} + 1; }
    bool IsFree(uint64_t cluster) const override { return volume_.IsFree(cluster); }

   private:
    const ExfatVolume& volume_;
  };
  FreeMap m_freeMap{*this};
  FreeClusterCounts m_freeCounts;
  // FAT pages read so far, by page number.
  std::vector<std::unique_ptr<FatPage>> m_fatPages;

  // State of the directory scan: clusters read as a folder's (each at most
  // once per scan, which ends loops and cross-links), and whether the depth
  // limit was reported.
  std::vector<uint8_t> m_dirClusters;
  bool m_depthReported = false;
};

}  // namespace tovane

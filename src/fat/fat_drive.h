#pragma once
// CFATDrive: one FAT12, FAT16 or FAT32 volume. It reads the boot sector,
// keeps the geometry and an image of the first FAT, reads and writes
// sectors, and runs the two scans (the directory scan, and the free-cluster
// scan), handing every deleted entry they find to a sink. What it has to tell
// goes as events to the sink given to SetEventSink, its progress to the
// Progress given to SetDrive; either may be null.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "fat/boot_sector.h"
#include "fat/fat_entry.h"
#include "fat/fat_table.h"
#include "platform/cluster_sequence.h"
#include "platform/data_sink.h"
#include "platform/read_ahead.h"
#include "platform/result_codes.h"
#include "platform/volume.h"
#include "found/engine_event.h"
#include "found/progress.h"

namespace tovane {

class VolumeBytesObserver;

// Set by the Scan button to stop a running FAT scan, and by ~CFATDrive.
// The scans poll it; the button clears it when a scan starts.
extern std::atomic<bool> g_stopScan;

class CFATDrive {
 public:
  // Directories below this depth are not entered: a tree made to recurse
  // forever ends here, and the worker thread's stack stays small.
  static constexpr int kMaxDirectoryDepth = 256;
  // The free-cluster scan reads runs of free clusters up to this size.
  static constexpr uint32_t kFreeRunBytes = 4u << 20;
  // One request moves at most this many sectors (the count is 16 bits).
  static constexpr uint32_t kMaxSectorsPerRequest = 65535;

  CFATDrive() = default;
  ~CFATDrive();
  CFATDrive(const CFATDrive&) = delete;
  CFATDrive& operator=(const CFATDrive&) = delete;

  // Re-targets the object at a volume. Only direct access exists here, so
  // `directIo` is recorded and m_directIo stays set. Resets the sector size
  // to 512 for LoadFAT's probe; the previous geometry stays until then.
  void SetDrive(VolumeHandle volume, uint8_t driveNumber, bool directIo, Progress* progress);
  void SetEventSink(EventSink* events) { m_events = events; }
  // The flag the scans poll to stop (g_stopScan unless set), and the
  // progress they move (may be null).
  void SetStopFlag(const std::atomic<bool>* stop) { m_stop = stop != nullptr ? stop : &g_stopScan; }
  void SetProgress(Progress* progress) { m_progressBar = progress; }
  // Who is shown every cluster the free-cluster scan examines (may be null).
  void SetBytesObserver(VolumeBytesObserver* observer) { m_observer = observer; }

  // Reads the boot sector (trying sector sizes of 512 up to 16384 bytes),
  // decides the type, derives the geometry and loads the first FAT.
  // 0; kResultNotThisFs when sector 0 cannot be read; kResultUnknownFs when
  // it describes no FAT volume; kResultFatUnreadable when the FAT cannot be
  // read.
  Result LoadFAT();

  // `count` sectors from `sector` into `buffer` (count x m_bytesPerSector
  // bytes). The 16 form reports failures to the user; the 32 form is silent.
  bool ReadLogicalSectors16(uint32_t sector, uint16_t count, uint8_t* buffer);
  bool ReadLogicalSectors32(uint32_t sector, uint16_t count, uint8_t* buffer);
  // Writes `count` sectors and reports failures to the user.
  bool WriteLogicalSectors(uint32_t sector, uint16_t count, const uint8_t* buffer);
  // The code of the last failed read or write (0 before any failure).
  Result LastError() const { return m_lastError; }

  // Tells of a failed read or write with `code`.
  void ShowSystemError(Result code);

  // The directory scan from the root: every deleted entry whose first
  // cluster is free goes to `sink`, every folder it passes into `folders`.
  // Call after LoadFAT returned 0.
  void ScanDirectories(FatEntrySink& sink, FolderTable& folders);
  // The free-cluster scan: every free cluster of the volume, in ascending
  // order, examined for deleted entries, which go to `sink`. Clusters the
  // last directory scan read as a folder's are passed over: their entries
  // were listed under their folder already.
  void ScanFreeClusters(FatEntrySink& sink);

  // Scans one directory and, recursively, its subdirectories. `folder` is
  // the directory's folder in the table (the root's for the root). `isTop` marks the root
  // call (it drives the progress bar and, on FAT12 and FAT16, means the
  // fixed root area); `insideDeleted` a directory within a deleted folder.
  void ScanDirectory12(uint16_t firstCluster, FolderId folder, bool isTop, bool insideDeleted);
  void ScanDirectory16(uint16_t firstCluster, FolderId folder, bool isTop, bool insideDeleted);
  void ScanDirectory32(uint32_t firstCluster, FolderId folder, bool isTop, bool insideDeleted);

  void ScanFreeClusters12();
  void ScanFreeClusters16();
  void ScanFreeClusters32();
  // Reads one cluster and hands on the deleted entries in it; false when it
  // cannot be read (or is not a cluster of the volume).
  bool ScanFreeCluster(uint32_t cluster, FatEntrySink& sink);

  // Geometry and FAT image, as the last successful LoadFAT left them.
  uint8_t DriveNumber() const { return m_driveNumber; }
  bool IsFat12() const { return m_geometry.type == FatType::Fat12; }
  bool IsFat16() const { return m_geometry.type == FatType::Fat16; }
  bool IsFat32() const { return m_geometry.type == FatType::Fat32; }
  FatType Type() const { return m_geometry.type; }
  bool DirectIo() const { return m_directIo; }
  const FatGeometry& Geometry() const { return m_geometry; }
  // The data clusters the FAT marks free, as loaded.
  const ClusterMap& FreeClusters() const { return m_freeMap; }
  uint16_t BytesPerSector() const { return m_geometry.bytesPerSector; }
  uint16_t RootEntries() const { return m_geometry.rootEntries; }
  uint8_t SectorsPerCluster() const { return m_geometry.sectorsPerCluster; }
  uint8_t FatCount() const { return m_geometry.fatCount; }
  uint16_t ReservedSectors() const { return m_geometry.reservedSectors; }
  uint32_t FatSectors() const { return m_geometry.fatSectors; }
  uint32_t RootCluster() const { return m_geometry.rootCluster; }
  uint32_t BytesPerCluster() const { return m_geometry.bytesPerCluster; }
  uint32_t FirstDataSector() const { return m_geometry.firstDataSector; }
  uint32_t TotalSectors() const { return m_geometry.totalSectors; }
  // The highest cluster number that lies on the volume and has an entry in
  // the FAT image; data clusters are 2 .. LastCluster().
  uint32_t LastCluster() const { return m_lastCluster; }
  const FatTable& Fat() const { return m_fat; }
  FatTable& Fat() { return m_fat; }
  const VolumeHandle& GetVolume() const { return m_volume; }
  std::span<const uint8_t> BootSectorBytes() const { return m_bootSector; }

  // A cluster that holds data: 2 .. LastCluster().
  bool IsDataCluster(uint32_t cluster) const { return cluster >= 2 && cluster <= m_lastCluster; }
  // First sector of a data cluster (check IsDataCluster first).
  uint32_t ClusterToSector(uint32_t cluster) const;
  // Reads `count` whole clusters from `first` on, with the read of the
  // volume's type (ReadLogicalSectors16 on FAT12 and FAT16, 32 on FAT32).
  // The clusters must be data clusters; `buffer` holds count clusters.
  bool ReadClusters(uint32_t first, uint32_t count, uint8_t* buffer);

  // Whether the volume still holds the data of a deleted entry, by the
  // deleted-data rule over the FAT image: a file's clusters from
  // `firstCluster` for `size` bytes, a folder's first cluster (what the scan
  // reads of a deleted folder).
  Recoverability JudgeEntry(uint32_t firstCluster, uint64_t size, bool isDirectory);
  // The clusters recovery reads for such an entry, as runs.
  std::vector<ClusterRun> EntryRuns(uint32_t firstCluster, uint64_t size, bool isDirectory) const;

  // Which live files and folders hold clusters of `asked` now, found by
  // walking the live tree and following each entry's chain (bounded by the
  // volume's clusters; folders nested deeper than a limit are not entered).
  // Each owner is a run of asked clusters and its path from the root
  // ("\\FOLDER\\FILE.EXT", short names). Memory grows with the clusters
  // asked. 0, or the codes of reading the root.
  struct ClusterOwner {
    uint32_t first = 0;
    uint32_t count = 0;
    std::string path;
  };
  Result FindClusterOwners(const std::vector<ClusterRun>& asked, std::vector<ClusterOwner>* owners);

  // Recovery: writes `size` bytes of a deleted file whose entry names
  // `firstCluster`, following the deleted-data rule. 0, or the code of the
  // failed read or write; kErrInvalidParameter for a first cluster that is
  // not a data cluster, kErrHandleEof when the volume ends before the data.
  Result CopyClusters(DataSink& out, uint32_t firstCluster, uint64_t size, Progress* progress);

  // Wipe. The volume to write through (opened for writing by the wipe).
  void ReplaceVolume(VolumeHandle volume) { m_volume = std::move(volume); }
  // Reads the first FAT again: the volume may have changed since the scan,
  // and a wipe must neither undo an allocation nor zero a cluster that a
  // live file has taken since. 0, kResultFatUnreadable, or kResultVolumeChanged
  // when the FAT no longer has the size it had.
  Result RefreshFat();
  // Erases an entry of the directory scan for good: the clusters recovery
  // would read, where they are free now (a folder's first cluster, which
  // holds what it listed), then the `longSlots` long-name slots before the
  // entry and the entry itself, all but their deleted mark. The FAT is not
  // written. 0; kResultRecordUnusable when the entry at `entryOffset` is no
  // longer the one listed (nothing written); kErrInvalidParameter for an
  // offset no slot has; a read or write error.
  Result WipeDirectoryEntry(uint32_t firstCluster, uint64_t entryOffset, uint32_t folderCluster, uint8_t longSlots,
                            uint64_t size, bool isDirectory, Progress* progress);
  // Erases an entry the free-cluster scan found: its 32-byte slot and the
  // long-name slots before it in the same cluster become zeros. 0;
  // kErrInvalidParameter for a slot outside the volume (nothing written);
  // a read or write error.
  Result WipeFreeSlot(uint32_t slotCluster, uint32_t slotOffset, uint8_t longSlots);

 private:
  Result ReadFatImage(std::vector<uint8_t>* image);
  bool WriteClusters(uint32_t first, uint32_t count, const uint8_t* buffer);
  // The wipe's parts: the free clusters of the deleted-data sequence
  // zeroed; one slot erased in place (a long-name slot only where one still
  // stands: kResultRecordUnusable otherwise); the byte offset of the slot
  // before the one at `offset` in its folder (0: none).
  Result ZeroDeletedData(uint32_t firstCluster, uint64_t size, bool isDirectory, Progress* progress);
  Result EraseSlotAt(uint64_t offset, bool longNamePart);
  uint64_t SlotBefore(uint64_t offset, uint32_t folderCluster);
  // The runs of consecutive free clusters, read ahead of the scan in one
  // request each; `first` and `count` say which clusters `bytes` holds.
  struct FreeRun {
    std::unique_ptr<ReadAhead> reader;
    ReadPiece piece;
    std::vector<uint8_t> buffer;  // a run read again after a failed piece
    const uint8_t* bytes = nullptr;
    uint32_t first = 0;
    uint32_t count = 0;
  };

  Result ReadSectors(uint32_t sector, uint32_t count, uint8_t* buffer);
  bool ReadSectorsLoud(uint32_t sector, uint32_t count, uint8_t* buffer);

  // Reads consecutive data clusters without a message: in one request, or
  // when that fails one by one. Returns how many were read before the first
  // that could not be (count * sectors per cluster must be <= 65535).
  uint32_t ReadClusterRunQuietly(uint32_t first, uint32_t count, uint8_t* buffer);
  uint32_t MaxClustersPerRequest() const;

  void ScanDirectory(uint32_t firstCluster, FolderId folder, bool isTop, bool insideDeleted);
  void ScanSubdirectory(uint32_t firstCluster, FolderId folder, bool insideDeleted);
  bool ReadRootArea(std::vector<uint8_t>* buffer);
  // Reads a directory's clusters, `chain` receiving their numbers; false
  // when a read failed, with `buffer` cut to the clusters read before it.
  bool ReadDirectory(uint32_t firstCluster, bool wholeChain, std::vector<uint8_t>* buffer,
                     std::vector<uint32_t>* chain);
  void ScanFreeClustersWide();
  // Starts reading the free runs of clusters 2 up to `end` (exclusive).
  void StartFreeRuns(uint32_t end, FreeRun* run);
  // The bytes of free `cluster`; the free clusters must be asked for in
  // ascending order. Empty when the cluster cannot be read (told).
  std::span<const uint8_t> FreeClusterBytes(uint32_t cluster, FreeRun* run);
  void ExamineFreeCluster(uint32_t cluster, std::span<const uint8_t> bytes);
  // Judges the entry's data and hands it to the sink.
  void Hand(FatEntry& entry);
  // The clusters an entry's data takes: one for a folder.
  uint64_t EntryClusters(uint64_t size, bool isDirectory) const;

  uint8_t m_driveNumber = 0;
  std::vector<uint8_t> m_bootSector;
  Progress* m_progressBar = nullptr;
  bool m_directIo = true;
  // The geometry of the last successful load; only its sector size (the
  // probe's) is set before that.
  FatGeometry m_geometry;
  FatTable m_fat;
  // Which data clusters the FAT image marks free, and their counts, for
  // judging the deleted-data sequences.
  class FreeMap : public ClusterMap {
   public:
    explicit FreeMap(const CFATDrive& drive) : drive_(drive) {}
    uint64_t Low() const override { return 2; }
    uint64_t High() const override { return drive_.m_lastCluster; }
    bool IsFree(uint64_t cluster) const override {
      return cluster <= UINT32_MAX && drive_.m_fat.IsFree(static_cast<uint32_t>(cluster));
    }

   private:
    const CFATDrive& drive_;
  };
  FreeMap m_freeMap{*this};
  FreeClusterCounts m_freeCounts;
  VolumeHandle m_volume;

  EventSink* m_events = nullptr;
  VolumeBytesObserver* m_observer = nullptr;
  const std::atomic<bool>* m_stop = &g_stopScan;
  bool Stopped() const { return m_stop->load(); }
  uint32_t m_lastCluster = 0;
  Result m_lastError = kOk;

  // State of one scan.
  FatEntrySink* m_sink = nullptr;
  FolderTable* m_folders = nullptr;
  // Directories already scanned, by first cluster and whether they were
  // entered from within a deleted folder: each is read at most once in
  // either way, so a tree that leads back into itself ends.
  std::unordered_set<uint64_t> m_scannedDirs;
  // Clusters of the directories being scanned, from the root down to the
  // current one: a chain or folder entry that leads into one of them leads
  // back into the tree being walked.
  std::unordered_set<uint32_t> m_openDirClusters;
  // Every data cluster the directory scan read as a folder's, one bit each.
  std::vector<uint8_t> m_dirClusters;
  void MarkDirCluster(uint32_t cluster);
  bool IsDirCluster(uint32_t cluster) const;
  int m_depth = 0;
  bool m_depthReported = false;
};

}  // namespace tovane

#pragma once
// CNTFSDrive: the NTFS volume. It reads the boot sector and where the MFT
// lies, streams the MFT once for the scan (keeping only what the parent
// walk needs of every folder and the deleted records themselves, compactly),
// and answers recovery and the wipe by reading the record asked for from
// the volume. Record parsing is done by a CMFTRecord on the stack per
// question.

#include <atomic>
#include <functional>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ntfs/change_journal.h"
#include "ntfs/data_state.h"
#include "ntfs/deleted_records.h"
#include "ntfs/file_detail.h"
#include "ntfs/folder_index.h"
#include "ntfs/mft_layout.h"
#include "ntfs/mft_record.h"
#include "ntfs/record_place.h"
#include "found/engine_event.h"
#include "found/entry_key.h"
#include "found/volume_trace.h"
#include "found/progress.h"
#include "platform/allocation_map.h"
#include "platform/cluster_sequence.h"
#include "platform/recoverability.h"
#include "platform/volume.h"

namespace tovane {

class DataSink;
class Progress;

inline constexpr const char* kTextInitializeSeekFailed = "CNTFSDrive::Initialize#SetFilePointer Failed!";
inline constexpr const char* kTextLoadMftSeekFailed = "CNTFSDrive::LoadMFT#SetFilePointer Failed!!";
inline constexpr const char* kTextDeleteSeekFailed = "CNTFSDrive::DeleteFile#SetFilePointer Failed!!";

// Wait window modes.
inline constexpr int kWaitLoadingMft = 1;
inline constexpr int kWaitErasing = 2;

// Receives the records the normal scan finds not in use, in record order.
class DeletedRecordSink {
 public:
  virtual ~DeletedRecordSink() = default;
  virtual void OnRecord(uint32_t index, const FileDetail& detail) = 0;
};

// A record the full scan found outside the present MFT: one of a file
// system that was on the volume before (formatted over), in use then or
// deleted from it.
struct FormerRecordFind {
  uint64_t offset = 0;       // byte offset on the volume, its start left out
  uint32_t recordSize = 0;
  uint32_t clusterSize = 0;  // the former file system's, as its records tell it
  uint64_t number = 0;       // the record's number in the former MFT
  bool inUse = false;
  NtfsFoundRecordKey found;  // where the full scan found it
};

// Receives the records the full scan finds, in the order of the volume.
class FoundRecordSink {
 public:
  virtual ~FoundRecordSink() = default;
  virtual void OnFoundRecord(const NtfsFoundRecordKey& key, const FileDetail& detail) = 0;
  // A record outside the present MFT; what is not in use is found as any
  // other unless the receiver knows better.
  virtual void OnFormerRecord(const FormerRecordFind& find, const FileDetail& detail) {
    if (!find.inUse) OnFoundRecord(find.found, detail);
  }
  // The full scan has ended.
  virtual void OnFullScanEnd() {}
};

class CNTFSDrive : private RecordSource {
 public:
  static constexpr uint32_t kMaxPathDepth = FolderIndex::kMaxPathDepth;
  // The MFT streams past in pieces of this size.
  static constexpr size_t kStreamPiece = 4u << 20;

  CNTFSDrive() = default;
  ~CNTFSDrive() override = default;
  CNTFSDrive(const CNTFSDrive&) = delete;
  CNTFSDrive& operator=(const CNTFSDrive&) = delete;

  // Also forgets that an MFT is known (what the last scan kept stays for a
  // reuse).
  void SetVolumeHandle(VolumeHandle volume);
  // The same volume opened again (the wipe's fresh handle): what is known
  // of it stays valid.
  void ReplaceVolumeHandle(VolumeHandle volume) { m_volume = std::move(volume); }
  // The same-volume flag is set when `sameVolume` is set and the start
  // sector did not change. Every offset read is shifted by start × size.
  void SetVolumeOrigin(uint32_t startSector, uint32_t bytesPerSector, bool sameVolume);
  // Where the engine's events go; may be null (nothing told).
  void SetEventSink(EventSink* events) { m_events = events; }
  // The text a path begins with where the parent walk could not finish.
  void SetUnknownFolderText(std::string text) { m_unknownText = std::move(text); }

  // Reads the boot sector and where the MFT lies (from the mirror's record 0
  // when the MFT's cannot be read). Returns 0; kResultMftReused when what
  // the last scan of the same volume kept still stands; kResultNotThisFs;
  // kErrInvalidParameter (a boot sector whose geometry cannot be);
  // kResultTooFragmented; kResultNotMft; the parser's codes; a read error.
  Result Initialize(uint32_t* recordCount);
  // Reads record 0 at `lcn` and the MFT's layout from it. Returns 0;
  // kErrFileNotFound when that record cannot be read (unless `mirror`);
  // kResultNoMft; kResultNotMft when record 0 is not "$MFT"; the codes of
  // ReadMftLayout; a read error.
  Result LoadMFT(uint64_t lcn, uint32_t* recordCount, bool mirror);

  // The normal scan: every record from 16 that is not in use, with its
  // parent path, handed to `sink` in record order. The MFT is read once, in
  // large pieces read ahead of the parse; a rescan of the same volume
  // answers from what the last one kept. The progress bar (range: the
  // record count) moves as the MFT streams. Returns 0 (also when stopped:
  // the sink then has what came before); kResultScanOutOfMemory when what
  // the scan keeps does not fit in memory; kResultMftUnreadable when no
  // record at all could be read. Records that could not be read are passed
  // over and counted (UnreadableRecords).
  // Each record's folder is placed in `folders` (FileDetail::parent, and a
  // folder's own as `self`); no path is built as text.
  // The change journal's records of files created, renamed and deleted,
  // their folders placed in `folders` as the last scan placed its records'.
  // kErrNotSupported before a scan or where the volume keeps no journal.
  Result ListTraces(TraceSink& sink, FolderTable& folders, const std::atomic<bool>* stop);
  Result ScanDeleted(DeletedRecordSink& sink, FolderTable& folders, const std::atomic<bool>* stop,
                     Progress* progress);
  uint64_t UnreadableRecords() const { return m_unreadable; }
  // Bytes the last scan keeps (the folder index and the deleted records).
  size_t ScanBytes() const { return m_folders.Bytes() + m_deleted.Bytes(); }

  // What a record is, read from the volume now, with the state of its data
  // by the allocation the scan read. Returns 0; kResultNoMft;
  // kResultIndexPastMft; kErrInvalidParameter (a place outside the volume);
  // kResultRecordUnusable (in use, or not a file record); kResultValueOutside;
  // a read error. The path comes from what the last scan kept, or from a
  // walk of the volume's records; a found record has none.
  Result GetFileDetail(const RecordPlace& place, FileDetail* detail, bool withPath);
  Result GetFileDetail(uint32_t index, FileDetail* detail, bool withPath) {
    return GetFileDetail(RecordPlace{index}, detail, withPath);
  }
  // The same for any record, in use or not (a live file's details).
  Result GetRecordDetail(uint32_t index, FileDetail* detail, bool withPath);
  // What a record the full scan found in a unit is: `record` is the raw
  // record as it lies on the volume. No path, no extension records.
  Result DetailOfFoundRecord(std::span<const uint8_t> record, FileDetail* detail);
  // The state of a record's data, by the allocation the scan read (every
  // stream, with its extension records where the record is the MFT's).
  // Returns the codes of reading the record.
  Result RecoverabilityOf(const RecordPlace& place, Recoverability* out);
  // The streams that hold a record's data, gathered whole, as recovery reads
  // them: each layout's runs cut to the clusters that hold bytes below the
  // initialized size (ReadRuns), the ones the state is judged by. For
  // showing what a record's data takes, not for copying it.
  Result RecordStreams(const RecordPlace& place, std::vector<RecordStream>* streams);
  // The volume's allocation as the last scan read it from $Bitmap (not
  // loaded when it could not be read: states are unknown then).
  const AllocationMap& Allocation() const { return m_allocation; }
  // Reads $Bitmap into the allocation map. 0; the codes of reading record 6
  // and its stream; kErrOutOfMemory.
  Result LoadAllocation();

  // Which records in use hold clusters of `asked` now: one pass over the
  // MFT, every non-resident attribute's runs (extension records count for
  // their base record). Memory grows with the ranges asked and what holds
  // them, not with the volume. Each owner is a piece of an asked range and
  // the base record holding it, in the order of the clusters. 0, or
  // kResultNoMft.
  struct ClusterOwner {
    uint64_t first = 0;
    uint64_t count = 0;
    uint64_t record = 0;
    bool operator==(const ClusterOwner&) const = default;
  };
  Result FindClusterOwners(std::vector<ClusterRun> asked, std::vector<ClusterOwner>* owners,
                           const std::atomic<bool>* stop = nullptr);

  // The parent path of a record whose $FILE_NAME names `parentReference`.
  void BuildParentPath(uint64_t parentReference, std::string* path);

  // Writes the unnamed $DATA of the record (or the raw form of an encrypted
  // file) to `out`. `size` is the size GetFileDetail reported; the record's
  // own data size governs. Returns the codes of reading the record and of
  // CMFTRecord::CopyStreamsToFile.
  Result CopyRecordData(const RecordPlace& place, DataSink& out, uint64_t size, Progress* progress);
  // The named $DATA streams of a record, for recovery to write beside it.
  Result ListNamedStreams(const RecordPlace& place, std::vector<NamedStream>* streams);
  Result CopyNamedStream(const RecordPlace& place, const std::string& name, DataSink& out, Progress* progress);

  // The full scan: every unit of the volume that begins with a file-record
  // signature, each record in it that is not in use handed to `sink` with
  // where it lies. A unit is a found cluster, or where records are larger
  // than clusters, the record that begins in that cluster. Reads that fail
  // are told (prefixed "ReadFile1: ", "ReadFile2: ") and passed over, as is
  // a record the parser cannot answer for ("GetFileDetail: "). After a
  // full scan the next scan reads the MFT again. 0 (also when stopped), or
  // kErrInvalidHandle without a volume.
  Result FullScan(FoundRecordSink& sink, const std::atomic<bool>* stop, Progress* progress, ScanCounters* counters);
  uint32_t FullScanUnitSize() const { return m_clusterSize > m_recordSize ? m_clusterSize : m_recordSize; }
  void SetFullScan(bool fullScan);
  bool IsFullScan() const { return m_fullScan; }

  uint32_t ClusterSize() const { return m_clusterSize; }
  uint32_t RecordSize() const { return m_recordSize; }
  uint64_t TotalClusters() const { return m_totalClusters; }
  uint32_t BytesPerSector() const { return m_bytesPerSector; }
  uint32_t StartSector() const { return m_startSector; }
  uint64_t VolumeStart() const { return m_volumeStart; }
  uint32_t RecordCount() const { return m_recordCount; }

  const VolumeHandle& GetVolumeHandle() const { return m_volume; }
  EventSink* Events() const { return m_events; }
  bool IsMftLoaded() const { return m_mftLoaded; }
  const MftRunTable& MftRuns() const { return m_layout.runs; }
  // Byte offset on the Volume (volume start included) of MFT record
  // `index`; false when no MFT run holds its first byte.
  bool LocateRecord(uint32_t index, uint64_t* volumeOffset) const;

  // Overwrites a record with zeros on the volume. First the clusters of its
  // non-resident streams that the volume's $Bitmap marks free are zeroed. A
  // record that is in use on the volume now (the volume changed since the
  // scan) is left alone. Returns 0; kResultNoMft; kResultIndexPastMft;
  // kResultRecordUnusable (in use now); kErrInvalidParameter (no MFT run
  // holds the record, or a found place outside the volume); or the
  // volume's read or write error.
  Result DeleteFile(const RecordPlace& place);

 private:
  Result FetchRecord(uint64_t index, std::span<uint8_t> out) override;
  // The full scan's part for a record outside the present MFT (full_scan.cpp).
  void OfferFormerRecord(std::span<const uint8_t> record, uint64_t offset, const NtfsFoundRecordKey& found,
                         FoundRecordSink& sink);
  // A former record's geometry in place of the volume's while it is asked
  // about; the volume's again at the end of the scope.
  class FormerScope {
   public:
    FormerScope(CNTFSDrive& drive, const RecordPlace& place);
    ~FormerScope();
    FormerScope(const FormerScope&) = delete;
    FormerScope& operator=(const FormerScope&) = delete;

   private:
    CNTFSDrive& drive_;
    bool active_ = false;
    uint32_t clusterSize_ = 0;
    uint32_t recordSize_ = 0;
    uint64_t totalClusters_ = 0;
  };
  // Where a record outside the present MFT names its clusters, the size of
  // the former file system's clusters (0 until one is found).
  uint32_t m_formerClusterSize = 0;
  // The present MFT's clusters, sorted, for the full scan to tell its
  // records from others.
  std::vector<std::pair<uint64_t, uint64_t>> m_mftExtents;
  bool InPresentMft(uint64_t offset) const;
  // The present file system's cluster size while a FormerScope stands (0
  // otherwise): the allocation map counts in it.
  uint32_t m_mapClusterSize = 0;
  // Where the record's bytes lie on the volume, in order.
  Result RecordRanges(const RecordPlace& place, std::vector<ByteRange>* ranges) const;
  // Reads the record at `place` into `out` (one record size) and applies
  // its update sequence.
  Result ReadRecord(const RecordPlace& place, std::span<uint8_t> out);
  void PrepareRecord(CMFTRecord* record, bool withExtensions);
  Result DetailOf(std::span<uint8_t> record, uint64_t index, bool withExtensions, bool rejectInUse,
                  FileDetail* detail);
  // The name or the data size that a base record leaves to its extension
  // records, found through its $ATTRIBUTE_LIST.
  void ResolveListed(uint64_t index, std::span<const uint8_t> base, const AttributeHeader& listHeader,
                     bool wantName, bool wantData, FileDetail* detail);
  // Fetches extension record `extension` of `base` into m_extensionScratch;
  // false when it is not there or no longer belongs to `base`.
  bool FetchExtension(uint64_t extension, uint64_t base);
  // The streams holding the data of a record in memory; the state they make.
  Result CollectRecordStreams(std::span<const uint8_t> record, uint64_t index, bool withExtensions,
                              std::vector<RecordStream>* streams);
  Recoverability JudgeRecord(std::span<const uint8_t> record, uint64_t index, bool withExtensions);
  // The scan's pass over the MFT (mft_scan.cpp).
  Result StreamMft(const std::atomic<bool>* stop, Progress* progress);
  // The MFT's records stream past, read ahead in large pieces, each handed
  // to `take` as it lies on the volume (no fixups) until it answers false;
  // `seen` counts the records handed or unreadable, `unreadable` those.
  void PassOverMft(const std::function<bool(uint64_t index, const uint8_t* bytes)>& take,
                   const std::atomic<bool>* stop, Progress* progress, uint64_t* seen, uint64_t* unreadable);
  // Whether a record in use, as it lies on the volume (no fixups), may be
  // $Extend\$UsnJrnl: its name and parent are read where they lie in the
  // first sector (journal_read.cpp).
  static bool MayBeJournalRecord(std::span<const uint8_t> onDisk);
  // Reads the change journal's $J stream of record `record` into
  // m_journal.
  void ReadChangeJournal(uint64_t record, const std::atomic<bool>* stop);
  // Hands every record of the $J stream of record `record` to `take`, in
  // order, streamed: sparse runs are counted, not read.
  Result WalkChangeJournal(uint64_t record, const std::atomic<bool>* stop,
                           const std::function<void(const UsnRecord&)>& take);
  // The wipe's data part (wipe_data.cpp): clusters of the record's
  // non-resident streams that $Bitmap marks free are zeroed.
  Result LoadBitmapLayout(StreamLayout* bitmap);
  Result ReadBitmapBytes(const StreamLayout& bitmap, uint64_t firstByte, size_t count, std::vector<uint8_t>* bytes);
  Result ZeroFreeDataClusters(std::span<const uint8_t> record, uint64_t recordIndex, bool withExtensions);

  VolumeHandle m_volume;
  EventSink* m_events = nullptr;
  std::string m_unknownText = "<不明>";

  uint32_t m_startSector = 0;
  uint32_t m_bytesPerSector = 0;
  uint64_t m_volumeStart = 0;
  bool m_mftLoaded = false;
  bool m_sameVolume = false;
  bool m_fullScan = false;

  uint32_t m_clusterSize = 0;
  uint32_t m_recordSize = 0;
  uint64_t m_totalClusters = 0;
  uint32_t m_recordCount = 0;
  MftLayout m_layout;

  // What the last scan kept: every folder's name and parent, and the
  // records not in use; `m_scanHeld` while they describe this volume.
  FolderIndex m_folders;
  DeletedRecords m_deleted;
  bool m_scanHeld = false;
  uint64_t m_unreadable = 0;
  // When the files were deleted, as the change journal tells it (empty
  // where the volume keeps none).
  ChangeJournal m_journal;
  uint64_t m_journalRecord = 0;  // $UsnJrnl's record; 0 where there is none
  // The volume's allocation, read from $Bitmap when the scan starts.
  AllocationMap m_allocation;

  // Scratch space for the per-record questions, kept so that they do not
  // allocate: the record asked about, a folder of the parent walk, an
  // extension record, a non-resident attribute list.
  std::vector<uint8_t> m_recordScratch;
  std::vector<uint8_t> m_walkScratch;
  std::vector<uint8_t> m_extensionScratch;
  std::vector<uint8_t> m_listScratch;
  std::string m_nameScratch;
};

}  // namespace tovane

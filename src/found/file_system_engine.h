#pragma once
// The seam every file-system engine implements: a volume it has opened,
// scanned at a depth into found entries, and asked later about an entry
// (read it again, copy its data, wipe it, describe it). The registry
// (src/finding) recognises a volume and opens the engine for it; the
// session drives the engine through this interface alone, so adding a
// file system is a folder under src/ and a line in the registry.

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "disk/file_system.h"
#include "found/content_facts.h"
#include "found/engine_event.h"
#include "found/entry_description.h"
#include "found/found_entry.h"
#include "found/progress.h"
#include "found/volume_trace.h"
#include "platform/cluster_sequence.h"
#include "platform/data_sink.h"
#include "platform/file_times.h"
#include "platform/volume.h"

namespace tovane {

// The normal scan lists what the file system's metadata still names; the
// deep one reads the volume's free space too (slower); the content search
// reads the free space for files known by their own bytes alone (slower
// still), and is run by the finders of that stage, never by an engine.
enum class ScanDepth { Normal, Deep, Content };

// What the deep scan is, as the offer after a normal scan names it.
enum class DeeperScan {
  None,
  FullScan,      // every cluster read for MFT records
  FreeClusters,  // every free cluster read for directory entries
};

// Receives what a scan finds, in the order found. The entry's type is set
// by the receiver.
class FoundSink {
 public:
  virtual ~FoundSink() = default;
  virtual void OnFound(FoundEntry& entry) = 0;
};

// Bytes of the volume a deep scan reads anyway, shown to a finder that looks
// for something else in them: the volume is read once for both.
class VolumeBytesObserver {
 public:
  virtual ~VolumeBytesObserver() = default;
  // `bytes` lie at byte `offset` of the volume: whole clusters of the
  // scanning engine's file system.
  virtual void OnVolumeBytes(uint64_t offset, std::span<const uint8_t> bytes) = 0;
};

struct ScanContext {
  FoundSink& found;
  FolderTable& folders;
  EventSink* events = nullptr;
  Progress* progress = nullptr;
  ScanCounters* counters = nullptr;
  const std::atomic<bool>* stop = nullptr;
  // The content search: what the user leaves out (null: the defaults).
  const ContentLimits* contentLimits = nullptr;
  // Where the deep scan shows the bytes it reads (null: nobody looks).
  VolumeBytesObserver* observer = nullptr;
  // For a finder's scan: the engine's deep scan has shown its observer
  // every cluster that is free now.
  bool bytesShown = false;

  bool Stopped() const { return stop != nullptr && stop->load(); }
};

// What recovery needs of an entry, read from the volume now.
struct EntryData {
  bool isFolder = false;
  uint64_t size = 0;
  // The times to give the output; 0 leaves one as the system set it.
  FileTimes times;
  // The attributes the output file is created with (0x80: normal).
  uint32_t createAttributes = 0x80;
  // Ask the destination to compress the file or folder.
  bool compress = false;
  // The data comes as the raw form that the system's import turns back
  // into an encrypted file.
  bool encryptedRaw = false;
  // Named streams to write beside the file.
  std::vector<std::string> streams;
  // Where the data will be read from is a guess (said after the run).
  bool dataGuessed = false;
};

// How an engine's recovery and wipe have always told and decided things;
// the session follows them.
struct EngineRules {
  // Recovery: a copy that fails ends the whole run.
  bool copyFailureEndsRun = false;
  // Recovery: the entry's name goes before the system's text of a failure.
  bool errorsNameTheEntry = false;
  // Recovery: failed creates and copies of selected rows are also told as
  // "PATH CreateFile Failure!!" and "NAME failed!!".
  bool tellsFailedCalls = false;
  // Recovery: a folder gets its own times once its children are written.
  bool restoresFolderTimes = false;
  // Wipe: a folder takes the entries listed inside it along, before it.
  bool wipeTakesFolderContents = false;
  // Wipe: an entry that is no longer there is told and passed over.
  bool wipeGoesOnWhenGone = false;
  // Wipe: the wait window shows while it erases.
  bool wipeShowsWait = false;
};

// What tells one volume from another: its bytes, the serial its file system
// was given when it was made, and its boot sector (the fields a file system
// changes as it is used left out). A saved scan keeps it, to refuse another
// volume.
struct VolumeIdentity {
  uint64_t size = 0;
  uint64_t serial = 0;
  std::array<uint8_t, 32> bootHash{};
  bool operator==(const VolumeIdentity&) const = default;
};

// Where a volume's clusters lie and which of them its file system uses
// now: what a finder of entries that no file system names any more reads
// around, and judges its entries' states by.
struct DataArea {
  uint32_t clusterBytes = 0;
  // Byte offset on the volume of cluster map->Low(); the clusters follow
  // one another up to map->High().
  uint64_t lowOffset = 0;
  // Lives as long as the engine, until its next wipe.
  const ClusterMap* map = nullptr;
  // What the file system uses of the bytes before lowOffset (boot sectors,
  // FATs), as byte ranges; the rest of them it leaves free. Where it does
  // not say, every byte before lowOffset is taken for used.
  struct Range {
    uint64_t offset = 0;
    uint64_t length = 0;
  };
  std::vector<Range> usedBefore;
  bool usedBeforeKnown = false;
};

class FileSystemEngine {
 public:
  virtual ~FileSystemEngine() = default;

  virtual FileSystemKind Kind() const = 0;
  virtual EngineRules Rules() const = 0;
  // The deep scan this engine offers after its normal one.
  virtual DeeperScan Deeper() const = 0;
  // Whether the deep scan lists the volume afresh: the normal scan's
  // entries are then forgotten before it (NTFS's full scan finds them
  // again where they lie).
  virtual bool DeepScanStartsAfresh() const { return false; }
  // Whether the deep scan shows every cluster that is free now, and that
  // its normal scan did not read as a folder's, to the context's observer.
  virtual bool DeepScanShowsFreeClusters() const { return false; }

  // Lists what the volume holds at `depth`. 0 (also when stopped), or the
  // code that ended the scan; what it has to tell on the way goes to the
  // context's events.
  virtual Result Scan(ScanDepth depth, ScanContext& context) = 0;

  // Reads the entry again where its key says it lies. 0; kResultVolumeChanged
  // when the volume no longer holds it as found; a read error.
  virtual Result ReadEntry(const FoundEntry& entry, EntryData* data) = 0;
  // Writes the entry's data (or the raw encrypted form) to `out`. 0 (also
  // when the data ran into the volume's end: what there was is written);
  // or the code of the failed read or write.
  virtual Result CopyData(const FoundEntry& entry, const EntryData& data, DataSink& out, Progress* progress) = 0;
  // Writes the named stream `name` of the entry to `out`.
  virtual Result CopyStream(const FoundEntry& entry, const std::string& name, DataSink& out) = 0;

  // The wipe: the volume to write through, opened for writing and locked
  // by the session; the engine reads again what it must (the FAT as it is
  // now). 0 or the code that keeps the wipe from starting.
  virtual Result BeginWipe(VolumeHandle writable) = 0;
  // Erases one entry's traces for good. 0; kResultRecordUnusable when the
  // entry is no longer the one listed (nothing written); an error.
  virtual Result WipeEntry(const FoundEntry& entry, Progress* progress) = 0;
  // After the last entry: the volume to read through again.
  virtual void EndWipe(VolumeHandle readable) = 0;

  // The volume's identity. 0, or the read error of its boot sector.
  virtual Result Identity(VolumeIdentity* out) = 0;
  // The data area as the file system lays it out and allocates it now. 0,
  // or the code of reading the allocation.
  virtual Result GetDataArea(DataArea* out) = 0;

  // Everything the volume tells of an entry: where it lies, its streams'
  // clusters, which of them are in use now and by which live file (paths
  // below the root, with `markers` where a folder has no name).
  virtual Result Describe(const FoundEntry& entry, const FolderMarkers& markers, EntryDescription* out) = 0;
  // The byte offset on the volume of the entry's own record (an entry set,
  // a directory slot), where the engine has one to tell: how an entry that
  // two finders list is told to be one.
  virtual bool EntryOffset(const FoundEntry& entry, uint64_t* offset) const {
    (void)entry;
    (void)offset;
    return false;
  }
  // Which live files hold the clusters of `asked` now (ranges of this file
  // system's clusters): pieces of the asked ranges with the path of their
  // owner below the root. 0; kErrNotSupported where the engine cannot tell.
  virtual Result OwnersOf(const std::vector<ClusterRun>& asked, std::vector<OwnerPiece>* owners) {
    (void)asked;
    owners->clear();
    return kErrNotSupported;
  }
  // The traces the volume keeps of files (created, renamed, deleted), their
  // folders placed in `folders` as the last scan placed its entries'. 0;
  // kErrNotSupported where the file system keeps none the engine reads.
  virtual Result ListTraces(TraceSink& sink, FolderTable& folders, const std::atomic<bool>* stop) {
    (void)sink;
    (void)folders;
    (void)stop;
    return kErrNotSupported;
  }
};

}  // namespace tovane

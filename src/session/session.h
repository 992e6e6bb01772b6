#pragma once
// One session of Tovane: a source opened once and its file system's engine,
// the entries a scan found, and what is done with them. Both front ends
// call this and nothing below it: open and scan a source, recover chosen
// entries into a folder, wipe them, describe them, keep a scan in a file
// and take it up again. Questions and what there is to tell go through the
// Interaction; a session runs one command at a time, on the caller's
// thread.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "finding/registry.h"
#include "found/found_store.h"
#include "session/interaction.h"
#include "disk/source.h"

namespace tovane {

// How a scan ended.
enum class ScanOutcome { None, Completed, Stopped, Failed };

class Session {
 public:
  explicit Session(Interaction& ui);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Opens `source` (keeping the engine of the same volume open from the
  // last scan, so that what it read stands), then lists what it holds:
  // the normal scan, then with the user's yes the deep one. Entries whose
  // names do not hold `filter` (case-blind) are left out. `stop` is polled
  // throughout.
  ScanOutcome Scan(const SourceChoice& source, const std::string& filter, const std::atomic<bool>& stop);

  // Writes the chosen entries (folders as the tree of the entries listed in
  // them) into a folder the user chooses. 0 when the run reached its end,
  // 1 otherwise.
  int Recover(const EntryChoice& choice);
  // Erases the chosen entries for good and takes them off the list. 0 when
  // every one was wiped, 1 otherwise.
  int Wipe(const EntryChoice& choice);
  // Everything the volume tells of an entry, paths of folders without a
  // name written with `markers`. 0, or why the entry could not be read.
  Result Describe(size_t entry, const FolderMarkers& markers, EntryDescription* out);

  // The traces the volume keeps of files (created, renamed, deleted), after
  // a scan; their folders go into the store's folder table. 0;
  // kErrNotSupported where the volume keeps none Tovane reads.
  Result ListTraces(TraceSink& sink, const std::atomic<bool>& stop);

  // Keeps the last scan's entries in `path`, with what identifies the volume
  // they were found on (its size, serial and boot sector). 0, or the error
  // of writing the file.
  Result SaveScan(const std::string& path);
  // Takes up a scan kept by SaveScan: opens `source` (the source the file
  // names when null), checks that it is the volume the entries were found
  // on and lists them without scanning again. Completed, or Failed with
  // what was wrong told (a file that is no saved scan, a volume that no
  // longer matches).
  ScanOutcome LoadScan(const std::string& path, const SourceChoice* source);

  FoundStore& Store() { return store_; }
  const FoundStore& Store() const { return store_; }
  const SourceChoice& Source() const { return source_; }
  // The engine of the volume the last scan read; null before a scan or
  // after one that failed to open the volume.
  FileSystemEngine* Engine() { return engine_ ? &engine_->Engine() : nullptr; }
  // The volume the engine reads through (opened read-only), or null.
  const VolumeHandle& ReadVolume() const { return volume_; }
  // Forgets the open volume (the window is closing).
  void Close();

  // The path an entry is shown under: its folder's and its name.
  std::string DisplayPath(size_t entry);
  std::string FolderText(FolderId folder, const FolderMarkers& markers) const;

 private:
  class ScanSink;
  struct RecoveryRun;

  // How a source where no file system can be read is taken: not at all,
  // with the user's yes to the content search, or at once (a saved scan of
  // such a source).
  enum class Raw { Refuse, Offer, Open };
  Result OpenEngine(const SourceChoice& source, Raw raw);
  ScanOutcome RunScan(ScanDepth depth, const std::string& filter, const std::atomic<bool>& stop);
  // Names a file whose name says nothing of it from its bytes, read through
  // a second engine of the volume; false where none knows them.
  bool NameByContent(FoundEntry& entry);
  void Tell(SessionEvent event);

  Interaction& ui_;
  FoundStore store_;
  SourceChoice source_;
  VolumeHandle volume_;
  // The volume's engine with its finders: recovery, wipe and `show` of an
  // entry reach whichever found it.
  std::unique_ptr<EngineWithFinders> engine_;
  std::unique_ptr<EventSink> events_;
  // The volume's file system, and a second engine of it that reads files
  // while the first scans (opened when first needed).
  const FileSystemType* type_ = nullptr;
  std::unique_ptr<FileSystemEngine> reader_;
  bool readerTried_ = false;
  // The user said yes to the content search already (when opening a
  // source without a file system), with these limits.
  bool contentAgreed_ = false;
  ContentLimits contentLimits_;
};

}  // namespace tovane

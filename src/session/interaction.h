#pragma once
// How the session meets the user: what it tells (the engines' events and
// its own), what it asks, and what it shows while it works. Tovane.exe
// implements it on message boxes and controls, the command line on the
// terminal and its flags, tests in memory with scripted answers.

#include <cstdint>
#include <string>
#include <vector>

#include "found/engine_event.h"
#include "found/file_system_engine.h"
#include "found/folder_table.h"
#include "found/progress.h"
#include "platform/recoverability.h"

namespace tovane {

enum class SessionEventKind {
  // Opening and recognising the source.
  SourceUnopenable,      // code; text: the source's path
  SourceUnreadable,      // code: its first sector could not be read
  EmptySource,           // the source has no bytes
  UnknownFileSystem,     // nothing Tovane knows lies there; text "empty" where nothing but zeros does
  FileSystemNotRead,     // text: the name of a file system no engine reads ("ext4")
  FileSystemConflict,    // text: the names that claim the volume, joined by ", "
  OpenFailed,            // code: the engine could not open the volume
  SavedScanUnreadable,   // code; text: the saved scan's path
  SavedScanDamaged,      // text: the path of a file that is no saved scan, or a damaged one
  SavedScanMismatch,     // the volume is not the one the saved scan was made of
  ScanFailed,            // code: the scan ended on this failure
  // Recovery.
  NothingToRecover,
  EntryUnreadable,       // code; name: the entry's name where the engine names it
  CreateFailed,          // code; text: the output path; tellCall: also "PATH CreateFile Failure!!"
  CopyFailed,            // code; name where named; tellCall: also "NAME failed!!"
  FolderFailed,          // code: an output folder could not be made
  CloseFailed,           // code: an output file could not be finished
  EncryptedKeptRaw,      // name: the file's name; text: the name its raw form was kept under
  StreamsNotWritten,     // name: the file's name; text: the streams, joined by ", "
  // The wipe.
  NothingToWipe,
  SystemDriveWipe,       // the volume holds the running system: refused
  WipeOpenFailed,        // code
  DriveInUse,            // the volume could not be locked
  WipeFailed,            // code
  WipeNotThere,          // text: the entry's path; it is another file's now or gone
  UnlockFailed,          // code
};

// The content search as the session offers it: what it reads and about
// how long that takes (0 where it could not be measured); `noFileSystem`:
// no file system could be read, and the whole source is searched.
struct ContentOffer {
  uint64_t bytes = 0;
  uint64_t seconds = 0;
  bool noFileSystem = false;
};

struct SessionEvent {
  SessionEvent(SessionEventKind k, Result c = kOk, std::string n = {}, std::string t = {}, bool isNamed = false,
               bool tells = false)
      : kind(k), code(c), name(std::move(n)), text(std::move(t)), named(isNamed), tellCall(tells) {}

  SessionEventKind kind = SessionEventKind::ScanFailed;
  Result code = kOk;
  std::string name;
  std::string text;
  bool named = false;     // the failure's text goes after "NAME: "
  bool tellCall = false;  // the failed call is told too (see the kinds)
};

// One file recovery wrote, for a manifest.
struct RecoveredFile {
  size_t entry = 0;        // the store's index of the entry it came from
  std::string stream;      // a named stream written beside the file; empty for the file
  std::string output;      // the path written
  uint64_t size = 0;       // bytes written
  std::string sha256;      // of the bytes written, lower-case hex
  Recoverability state;    // the entry's state as the scan judged it
  bool allZero = false;    // bytes were written and all of them are zero
};

// What a recovery run tells at its end: the files that came out partly or
// wholly overwritten or as zeros, those whose data was a guess (their paths
// as the list shows them), and whether it reached its end.
struct RecoveryReport {
  bool reachedEnd = false;
  std::string destination;
  std::vector<std::string> guessed;
  std::vector<std::string> partlyOverwritten;
  std::vector<std::string> overwritten;
  std::vector<std::string> allZero;
};

class Interaction {
 public:
  virtual ~Interaction() = default;

  // Told on the working thread, in order.
  virtual void OnEngineEvent(const EngineEvent& event) = 0;
  virtual void OnSessionEvent(const SessionEvent& event) = 0;

  // Questions; true for yes.
  virtual bool OfferDeeperScan(DeeperScan kind) = 0;
  // The content search, after the scans (or in their place where no file
  // system can be read); yes with what the user leaves out in `limits`.
  virtual bool OfferContentSearch(const ContentOffer& offer, ContentLimits* limits) {
    (void)offer;
    (void)limits;
    return false;
  }
  // Whether the offer shows how long the search takes (a sample of the
  // volume is read to tell).
  virtual bool ShowsContentEstimate() const { return true; }
  // The folder to recover into; false when the user cancelled.
  virtual bool ChooseDestination(std::string* folder) = 0;
  // The destination lies on the scanned volume: go on?
  virtual bool ConfirmSameDrive() = 0;
  // `fileName` exists in the destination: replace it?
  virtual bool ConfirmOverwrite(const std::string& fileName) = 0;
  // Wipe `count` entries for good?
  virtual bool ConfirmWipe(size_t count) = 0;

  // What moves while the session works (null: nothing shown).
  virtual Progress* ScanProgress() { return nullptr; }
  virtual Progress* CopyProgress() { return nullptr; }
  virtual ScanCounters* Counters() { return nullptr; }
  // The folder markers of paths as the user reads them.
  virtual FolderMarkers DisplayMarkers() = 0;

  // The number of entries listed changed (a scan lists them, a wipe takes
  // them off); at most a few times a second while a scan lists.
  virtual void OnEntriesListed(size_t live) { (void)live; }
  // A scan starts to list a volume, or has ended.
  virtual void OnScanStart() {}
  virtual void OnScanEnd() {}
  // A recovery or wipe starts writing (true) and is through (false).
  virtual void OnBusy(bool busy) { (void)busy; }
  virtual void OnRecovered(const RecoveredFile& file) { (void)file; }
  virtual void OnRecoveryEnd(const RecoveryReport& report) = 0;
};

}  // namespace tovane

// The session's recovery: the chosen entries written byte for byte into a
// folder the user chooses, folders as trees of what was listed inside
// them, each file's times and attributes put back and its SHA-256 taken
// while it is written; at the end an account of what came out partly or
// wholly overwritten, as zeros, or from clusters that were a guess.

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "platform/encrypted_import.h"
#include "platform/output_file.h"
#include "platform/rename.h"
#include "platform/volume_identity.h"
#include "session/output_names.h"
#include "session/session.h"

namespace tovane {
namespace {

// The progress bar's range is a signed 32-bit value.
constexpr int64_t kProgressLimit = 0x7FFFFFFF;

}  // namespace

struct Session::RecoveryRun {
  enum class End { Next, EndRun };

  Session& session;
  FileSystemEngine& engine;
  const EngineRules rules;
  Interaction& ui;
  const EntryChoice& choice;
  RecoveryReport report;
  bool busy = false;
  // The entries listed in each folder, in the list's order: made at the
  // first folder of a run.
  std::unordered_map<FolderId, std::vector<size_t>> children;
  bool childrenMade = false;

  RecoveryRun(Session& s, const EntryChoice& c)
      : session(s), engine(*s.engine_), rules(s.engine_->Rules()), ui(s.ui_), choice(c) {}

  void Tell(SessionEvent event) { ui.OnSessionEvent(event); }
  void Busy() {
    if (!busy) ui.OnBusy(true);
    busy = true;
  }
  Progress* Bar() { return ui.CopyProgress(); }

  const std::vector<size_t>& ChildrenOf(FolderId folder) {
    if (!childrenMade) {
      const FoundStore::Reader rows = session.store_.Read();
      for (const size_t i : choice.listed)
        if (i < rows.Size() && !rows.Removed(i)) children[rows.Parent(i)].push_back(i);
      childrenMade = true;
    }
    static const std::vector<size_t> kNone;
    if (folder == kNoFolder) return kNone;
    const auto it = children.find(folder);
    return it == children.end() ? kNone : it->second;
  }

  void TellUnreadable(const FoundEntry& e, Result code) {
    Tell({SessionEventKind::EntryUnreadable, code, e.name, {}, rules.errorsNameTheEntry});
  }

  // Counts a file written for the account at the end and tells the front
  // end; `stream` is a named stream written beside the entry's file.
  void Written(size_t entry, const FoundEntry& e, const std::string& output, uint64_t size, const std::string& sha,
               bool allZero, const std::string& stream = {}) {
    std::string source = session.DisplayPath(entry);
    if (stream.empty()) {
      if (e.state.state == RecoverState::Partial) report.partlyOverwritten.push_back(source);
      if (e.state.state == RecoverState::Overwritten) report.overwritten.push_back(source);
    }
    // A stream of zeros beside a file is named with the stream.
    if (!stream.empty()) source += ":" + stream;
    if (allZero) report.allZero.push_back(source);
    ui.OnRecovered(RecoveredFile{entry, stream, output, size, sha, e.state, allZero});
  }

  End WriteFile(size_t entry, const FoundEntry& e, const EntryData& data, std::string path, bool selected) {
    // An encrypted file is first written in the raw form that the system's
    // import turns back into the encrypted file.
    const std::string finalPath = path;
    if (data.encryptedRaw) path += ".tmp";
    if (selected && PathExists(path) && !ui.ConfirmOverwrite(LastComponent(path))) return End::EndRun;
    // What a failed copy means: the next entry for a chosen one (where the
    // engine's rule lets the run go on), the end of the folder otherwise.
    const End onFailure = selected && !rules.copyFailureEndsRun ? End::Next : End::EndRun;

    OutputFile out;
    Result code = out.Create(path, CreateMode::Replace, data.createAttributes);
    if (code != kOk) {
      Tell({SessionEventKind::CreateFailed, code, {}, path, false, rules.tellsFailedCalls && selected});
      return End::EndRun;
    }
    Busy();
    if (Progress* bar = Bar()) {
      bar->SetRange(0, std::min<int64_t>(static_cast<int64_t>(std::min<uint64_t>(data.size, INT64_MAX)), kProgressLimit));
      bar->SetPosition(0);
    }
    HashingSink hashed(out);
    ZeroWatch watched(hashed);
    code = engine.CopyData(e, data, watched, Bar());
    if (code != kOk) {
      // The file is left as far as it was written.
      Tell({SessionEventKind::CopyFailed, code, e.name, {}, rules.errorsNameTheEntry, rules.tellsFailedCalls && selected});
      out.Close();
      if (Progress* bar = Bar()) bar->SetPosition(0);
      return onFailure;
    }
    const uint64_t written = out.Position();
    if (const Result closed = out.Close(); closed != kOk) {
      Tell({SessionEventKind::CloseFailed, closed});
      return onFailure;
    }
    const std::string sha = hashed.FinishHex();

    std::string resultPath = path;
    struct StreamWritten {
      std::string name, output, sha;
      uint64_t size;
      bool allZero;
    };
    std::vector<StreamWritten> streams;
    if (data.encryptedRaw) {
      if (ImportEncryptedRaw(path, finalPath) == kOk) {
        DeleteFilePath(path);
        resultPath = finalPath;
      } else {
        // Without the system's import the raw form is all there is: keep it
        // under a name that says what it is, rather than deleting it.
        const std::string rawPath = FreePath(FolderOf(finalPath), LastComponent(finalPath) + ".efsraw");
        if (RenamePath(path, rawPath) == kOk) resultPath = rawPath;
        Tell({SessionEventKind::EncryptedKeptRaw, kOk, LastComponent(finalPath), LastComponent(resultPath)});
      }
    } else {
      std::string failed;
      for (const std::string& name : data.streams) {
        const std::string streamName = CleanEntryName(name);
        OutputFile streamOut;
        HashingSink streamHashed(streamOut);
        ZeroWatch streamWatched(streamHashed);
        const std::string streamPath = path + ":" + streamName;
        Result streamCode = streamName.empty() ? kErrInvalidName : streamOut.Create(streamPath, CreateMode::Replace);
        if (streamCode == kOk) streamCode = engine.CopyStream(e, name, streamWatched);
        const uint64_t streamBytes = streamOut.Position();
        if (streamCode == kOk) streamCode = streamOut.Close();
        if (streamCode != kOk) {
          failed += (failed.empty() ? "" : ", ") + name;
          continue;
        }
        streams.push_back({name, streamPath, streamHashed.FinishHex(), streamBytes, streamWatched.AllZero()});
      }
      if (!failed.empty()) Tell({SessionEventKind::StreamsNotWritten, kOk, LastComponent(path), failed});
      // A compressed file is asked to be compressed again; a destination
      // that cannot compress still has every byte.
      if (data.compress) RequestCompression(path);
    }
    SetFileTimes(resultPath, data.times);
    // Where a stream is a file of its own beside the file, it gets the
    // file's times too (on NTFS this sets the file's times once more).
    for (const auto& s : streams) SetFileTimes(s.output, data.times);
    if (data.dataGuessed) report.guessed.push_back(session.DisplayPath(entry));
    if (Progress* bar = Bar()) bar->SetPosition(0);
    // The raw form of an encrypted file is never all zeros: its headers are not.
    Written(entry, e, resultPath, written, sha, watched.AllZero());
    for (const auto& s : streams) Written(entry, e, s.output, s.size, s.sha, s.allZero, s.name);
    return End::Next;
  }

  // Makes a folder entry's output folder; false (told) when it cannot be
  // made, also when it exists: nothing of the folder is written then.
  bool MakeFolder(const std::string& destination, const EntryData& data) {
    if (const Result code = CreateFolder(destination); code != kOk) {
      Tell({SessionEventKind::FolderFailed, code});
      return false;
    }
    // A destination that cannot compress folders still gets the children.
    if (data.compress) RequestCompression(destination);
    return true;
  }

  // A folder entry: its output folder, then the entries listed in it, depth
  // first; a failure inside ends the folder it happened in alone. Walked
  // with a stack of its own, each entry once: folders a damaged volume
  // names inside each other (a cycle of deleted folders) end, and a deep
  // tree costs no thread stack.
  void RecoverFolder(const std::string& destination, size_t entry, const EntryData& data) {
    struct Open {
      std::string destination;
      EntryData data;
      const std::vector<size_t>* children;
      size_t next;
    };
    if (!MakeFolder(destination, data)) return;
    std::unordered_set<size_t> taken{entry};
    std::vector<Open> open;
    open.push_back({destination, data, &ChildrenOf(session.store_.Get(entry).self), 0});
    while (!open.empty()) {  // every entry is taken once: the walk ends
      Open& top = open.back();
      if (top.next == top.children->size()) {
        // Last: writing the children changed the folder's times.
        if (rules.restoresFolderTimes) SetFileTimes(top.destination, top.data.times);
        open.pop_back();
        continue;
      }
      const size_t child = (*top.children)[top.next++];
      if (!taken.insert(child).second) continue;
      const FoundEntry e = session.store_.Get(child);
      const std::string name = CleanEntryName(e.name);
      if (IsSkippedName(name)) continue;
      // Two deleted generations of one name both get written, the later
      // under a free name.
      const std::string path = FreePath(top.destination, name);
      EntryData childData;
      if (const Result code = engine.ReadEntry(e, &childData); code != kOk) {
        TellUnreadable(e, code);
        top.next = top.children->size();
        continue;
      }
      if (childData.isFolder) {
        if (MakeFolder(path, childData)) open.push_back({path, childData, &ChildrenOf(e.self), 0});
        continue;
      }
      if (WriteFile(child, e, childData, path, false) == End::EndRun) top.next = top.children->size();
    }
  }

  End RecoverChosen(size_t entry, const std::string& destination) {
    const FoundEntry e = session.store_.Get(entry);
    const std::string name = CleanEntryName(e.name);
    if (IsSkippedName(name)) return End::Next;
    const std::string path = JoinPath(destination, name);
    EntryData data;
    if (const Result code = engine.ReadEntry(e, &data); code != kOk) {
      // A volume that changed under one entry has changed under the others.
      TellUnreadable(e, code);
      return End::EndRun;
    }
    if (data.isFolder) {
      RecoverFolder(path, entry, data);
      return End::Next;
    }
    return WriteFile(entry, e, data, path, true);
  }
};

int Session::Recover(const EntryChoice& choice) {
  if (choice.chosen.empty() || !engine_) {
    Tell({SessionEventKind::NothingToRecover});
    return 1;
  }
  std::string destination;
  for (;;) {
    if (!ui_.ChooseDestination(&destination)) return 1;
    // Writing to the drive being recovered can overwrite what is recovered.
    if (!PathIsOnVolume(destination, source_.devicePath) || ui_.ConfirmSameDrive()) break;
  }
  RecoveryRun run(*this, choice);
  run.report.destination = destination;
  bool ended = false;
  for (const size_t entry : choice.chosen) {
    if (entry >= store_.Size() || store_.Removed(entry)) continue;
    if (run.RecoverChosen(entry, destination) == RecoveryRun::End::EndRun) {
      ended = true;
      break;
    }
  }
  run.report.reachedEnd = !ended;
  ui_.OnBusy(false);
  ui_.OnRecoveryEnd(run.report);
  return ended ? 1 : 0;
}

}  // namespace tovane

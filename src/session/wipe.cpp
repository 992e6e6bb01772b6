// The session's wipe: the chosen entries' traces erased on the scanned
// volume for good, and the entries taken off the list. The only command
// that writes to the scanned volume: it is opened for writing, and locked,
// for the run alone.

#include <algorithm>
#include <unordered_map>

#include "session/session.h"

namespace tovane {
namespace {

// The progress bar's range is a signed 32-bit value.
constexpr int64_t kProgressLimit = 0x7FFFFFFF;
// The wait window's erasing mode.
constexpr int kWaitErasing = 2;

// The entries a run wipes, in order, where a folder takes what it listed
// along: the chosen ones in list order, each folder after the entries
// listed inside it (depth first); each entry once.
std::vector<size_t> FolderContentsFirst(const FoundStore& store, const EntryChoice& choice) {
  std::unordered_map<FolderId, std::vector<size_t>> byFolder;
  std::unordered_map<size_t, FolderId> selfOf;
  {
    const FoundStore::Reader rows = store.Read();
    for (const size_t i : choice.listed) {
      if (i >= rows.Size() || rows.Removed(i)) continue;
      byFolder[rows.Parent(i)].push_back(i);
      if (rows.IsFolder(i)) selfOf[i] = rows.Self(i);
    }
    for (const size_t i : choice.chosen)
      if (i < rows.Size() && rows.IsFolder(i)) selfOf[i] = rows.Self(i);
  }
  const auto childrenOf = [&](size_t entry) -> const std::vector<size_t>* {
    const auto self = selfOf.find(entry);
    if (self == selfOf.end() || self->second == kNoFolder) return nullptr;
    const auto it = byFolder.find(self->second);
    return it == byFolder.end() ? nullptr : &it->second;
  };
  struct Visit {
    size_t entry;
    const std::vector<size_t>* children;
    size_t next;
  };
  std::unordered_map<size_t, bool> taken;
  std::vector<size_t> order;
  for (const size_t start : choice.chosen) {
    if (taken[start]) continue;
    taken[start] = true;
    std::vector<Visit> stack{{start, childrenOf(start), 0}};
    // Every entry is pushed once at most (taken), so the walk ends.
    while (!stack.empty()) {
      Visit& top = stack.back();
      if (top.children && top.next < top.children->size()) {
        const size_t child = (*top.children)[top.next++];
        if (taken[child]) continue;
        taken[child] = true;
        stack.push_back({child, childrenOf(child), 0});
        continue;
      }
      order.push_back(top.entry);
      stack.pop_back();
    }
  }
  return order;
}

}  // namespace

int Session::Wipe(const EntryChoice& choice) {
  if (choice.chosen.empty() || !engine_) {
    Tell({SessionEventKind::NothingToWipe});
    return 1;
  }
  // The volume holding the running system is never written to.
  if (source_.isSystemDrive) {
    Tell({SessionEventKind::SystemDriveWipe});
    return 1;
  }
  if (!ui_.ConfirmWipe(choice.chosen.size())) return 1;

  // Scans read the volume read-only; the wipe opens it for writing now, on
  // the path and window the scan used.
  VolumeHandle writable;
  Result code = OpenSource(source_, VolumeAccess::ReadWrite, &writable);
  if (code == kOk) {
    code = writable->Lock();
    if (code == kErrNotReady) {
      // A handle gone stale: open the volume again and try once more.
      writable.reset();
      code = OpenSource(source_, VolumeAccess::ReadWrite, &writable);
      if (code == kOk) code = writable->Lock();
    }
    if (code == kErrAccessDenied || code == kErrBusy) {
      Tell({SessionEventKind::DriveInUse});
      return 1;
    }
  }
  if (code != kOk) {
    Tell({SessionEventKind::WipeOpenFailed, code});
    return 1;
  }
  const EngineRules rules = engine_->Rules();
  const auto unlock = [&] {
    engine_->EndWipe(volume_);
    if (const Result unlocked = writable->Unlock(); unlocked != kOk) Tell({SessionEventKind::UnlockFailed, unlocked});
  };
  if (const Result begun = engine_->BeginWipe(writable); begun != kOk) {
    Tell({SessionEventKind::WipeFailed, begun});
    unlock();
    return 1;
  }

  ui_.OnBusy(true);
  int result = 0;
  {
    std::unique_ptr<LongWork> wait;
    if (rules.wipeShowsWait) wait = std::make_unique<LongWork>(events_.get(), kWaitErasing);
    const std::vector<size_t> order =
        rules.wipeTakesFolderContents ? FolderContentsFirst(store_, choice) : choice.chosen;
    Progress* bar = ui_.CopyProgress();
    for (const size_t entry : order) {
      if (entry >= store_.Size() || store_.Removed(entry)) continue;
      const FoundEntry e = store_.Get(entry);
      if (bar) {
        bar->SetRange(0, static_cast<int64_t>(std::min<uint64_t>(e.size, kProgressLimit)));
        bar->SetPosition(0);
      }
      code = engine_->WipeEntry(e, bar);
      if (bar) bar->SetPosition(0);
      if (code == kResultRecordUnusable && rules.wipeGoesOnWhenGone) {
        // The entry is another file's now, or gone: nothing was written, and
        // the others do not depend on it.
        Tell({SessionEventKind::WipeNotThere, kOk, {}, DisplayPath(entry)});
        result = 1;
        continue;
      }
      if (code != kOk) {
        Tell({SessionEventKind::WipeFailed, code});
        result = 1;
        break;
      }
      store_.Remove(entry);
      ui_.OnEntriesListed(store_.LiveCount());
    }
  }
  ui_.OnBusy(false);
  unlock();
  return result;
}

}  // namespace tovane

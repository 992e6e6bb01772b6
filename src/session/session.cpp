// The session's source and scan: the volume opened once, its file system
// recognised through the registry and its engine opened, the normal scan
// listed into the store and, with the user's yes, the deep one.

#include "session/session.h"

#include <functional>

#include <chrono>

#include "session/name_filter.h"
#include "session/content_kinds.h"
#include "session/recycle_pairing.h"
#include "session/type_lookup.h"

namespace tovane {

namespace {

// Passes the engine's events on to the user.
class Events : public EventSink {
 public:
  explicit Events(Interaction& ui) : ui_(ui) {}
  void OnEvent(const EngineEvent& event) override { ui_.OnEngineEvent(event); }

 private:
  Interaction& ui_;
};

}  // namespace

// Takes what a scan finds into the store: the entries whose names pass the
// filter, each with its type, the count told at most every 50 ms. The
// Recycle Bin's entries wait until the scan is through, to be listed under
// their original names.
class Session::ScanSink : public FoundSink {
 public:
  // `name`: names a file whose name says nothing of it from its bytes
  // (null: no file is read while the scan lists).
  ScanSink(Interaction& ui, FoundStore& store, const std::string& filter, std::function<bool(FoundEntry&)> name)
      : ui_(ui), store_(store), filter_(filter), pairing_(store.Folders()), name_(std::move(name)) {}
  ~ScanSink() override { Flush(); }
  ScanSink(const ScanSink&) = delete;
  ScanSink& operator=(const ScanSink&) = delete;

  void OnFound(FoundEntry& entry) override {
    if (pairing_.Holds(entry)) {
      pairing_.Hold(entry);
      return;
    }
    List(entry);
  }
  // Lists what waited for the pairing, read through `engine`.
  void Release(FileSystemEngine& engine) {
    pairing_.Release(engine, [this](FoundEntry& entry) { List(entry); });
  }
  // Tells the count of every entry appended: at the end of a scan.
  void Flush() {
    if (told_ != live_ || live_ == 0) Tell(std::chrono::steady_clock::now());
  }

 private:
  static constexpr std::chrono::milliseconds kCountInterval{50};
  void List(FoundEntry& entry) {
    if (!filter_.Matches(entry.name)) return;
    // A file whose name says nothing of it takes the type of what its
    // bytes are, where a detector knows them; only data the volume still
    // holds as it was is read (clusters taken since hold another file's).
    const bool saysNothing = !entry.isFolder && ExtensionSaysNothing(entry.name);
    if (saysNothing && !entry.content.Present() && name_ && entry.state.state == RecoverState::Intact &&
        named_ < kMostNamed && entry.size <= kMostBytesNamedByContent && namedBytes_ + entry.size <= kMostNamedBytes) {
      ++named_;
      namedBytes_ += entry.size;
      name_(entry);
    }
    const FileTypeInfo& type = entry.isFolder ? TypeLookup::ForFolder()
                               : saysNothing && entry.content.Present()
                                   ? types_.ForFile(std::string("x.") + ContentKindExtension(entry.content.kind))
                                   : types_.ForFile(entry.name);
    entry.type = store_.InternType(type.typeName, type.iconIndex);
    store_.Append(entry, &live_);
    const auto now = std::chrono::steady_clock::now();
    if (now - toldAt_ >= kCountInterval) Tell(now);
  }
  void Tell(std::chrono::steady_clock::time_point now) {
    ui_.OnEntriesListed(live_);
    told_ = live_;
    toldAt_ = now;
  }

  Interaction& ui_;
  FoundStore& store_;
  NameFilter filter_;
  // When the desktop has no answer for an extension, an entry keeps what
  // the last answer of this scan gave.
  TypeLookup types_;
  RecycleBinPairing pairing_;
  std::function<bool(FoundEntry&)> name_;
  // Files read to be named in one scan, at most, and their bytes.
  static constexpr size_t kMostNamed = 10000;
  static constexpr uint64_t kMostNamedBytes = uint64_t{256} << 20;
  size_t named_ = 0;
  uint64_t namedBytes_ = 0;
  size_t live_ = 0;
  size_t told_ = static_cast<size_t>(-1);
  std::chrono::steady_clock::time_point toldAt_{};
};

Session::Session(Interaction& ui) : ui_(ui), events_(std::make_unique<Events>(ui)) {}

Session::~Session() = default;

void Session::Tell(SessionEvent event) { ui_.OnSessionEvent(event); }

void Session::Close() {
  reader_.reset();
  readerTried_ = false;
  type_ = nullptr;
  engine_.reset();
  volume_.reset();
}

Result Session::OpenEngine(const SourceChoice& source, Raw raw) {
  contentAgreed_ = false;
  // The same volume as the last scan's: its engine stays, with what it read.
  // One without a file system is asked about again.
  if (engine_ && volume_ && source_.SameVolume(source) && (engine_->Kind() != FileSystemKind::Unknown || raw == Raw::Open)) {
    source_ = source;
    return kOk;
  }
  Close();
  source_ = source;
  // Scanning never writes: the volume is opened for reading only. The wipe
  // opens it for writing when the user asks for one.
  VolumeHandle volume;
  if (const Result code = OpenSource(source, VolumeAccess::ReadOnly, &volume); code != kOk) {
    Tell({SessionEventKind::SourceUnopenable, code, {}, source.devicePath});
    return code;
  }
  VolumeProbe probe;
  if (const Result code = ProbeVolume(*volume, &probe); code != kOk) {
    if (volume->Size() == 0) Tell({SessionEventKind::EmptySource});
    else Tell({SessionEventKind::SourceUnreadable, code, {}, source.devicePath});
    return code;
  }
  if (probe.claims.size() > 1) {
    std::string names;
    for (const FileSystemKind kind : probe.claims) names += (names.empty() ? "" : ", ") + std::string(FileSystemName(kind));
    Tell({SessionEventKind::FileSystemConflict, kOk, {}, names});
    return kResultUnknownFs;
  }
  if (probe.type == nullptr) {
    // Nothing any file system claims: what the source holds may still be
    // found by its content, the whole source searched.
    if (probe.claims.empty() && raw != Raw::Refuse) {
      std::unique_ptr<EngineWithFinders> whole;
      if (OpenRawWithFinders(volume, events_.get(), &whole) == kOk && whole->HasStage(FinderStage::Content)) {
        FinderEstimate estimate;
        if (raw == Raw::Open) {
          engine_ = std::move(whole);
          volume_ = std::move(volume);
          return kOk;
        }
        if (whole->Estimate(FinderStage::Content, ui_.ShowsContentEstimate(), &estimate) == kOk &&
            ui_.OfferContentSearch({estimate.bytes, estimate.seconds, true}, &contentLimits_)) {
          engine_ = std::move(whole);
          volume_ = std::move(volume);
          contentAgreed_ = true;
          return kOk;
        }
      }
    }
    if (probe.claims.empty())
      Tell({SessionEventKind::UnknownFileSystem, kOk, {}, probe.info.kind == FileSystemKind::Empty ? "empty" : ""});
    else Tell({SessionEventKind::FileSystemNotRead, kOk, {}, FileSystemName(probe.info.kind)});
    return kResultUnknownFs;
  }
  std::unique_ptr<EngineWithFinders> engine;
  if (const Result code = OpenEngineWithFinders(*probe.type, volume, events_.get(), &engine); code != kOk) {
    Tell({SessionEventKind::OpenFailed, code});
    return code;
  }
  engine_ = std::move(engine);
  volume_ = std::move(volume);
  type_ = probe.type;
  return kOk;
}

bool Session::NameByContent(FoundEntry& entry) {
  // A second engine of the volume reads the files while the first one
  // scans: the scanning engine is in the middle of its walk.
  if (!reader_) {
    if (readerTried_ || type_ == nullptr || !volume_) return false;
    readerTried_ = true;
    if (type_->open(volume_, nullptr, &reader_) != kOk) {
      reader_.reset();
      return false;
    }
  }
  return KindByContent(*reader_, entry, &entry.content);
}

ScanOutcome Session::RunScan(ScanDepth depth, const std::string& filter, const std::atomic<bool>& stop) {
  std::function<bool(FoundEntry&)> name;
  if (depth != ScanDepth::Content) name = [this](FoundEntry& entry) { return NameByContent(entry); };
  ScanSink sink(ui_, store_, filter, std::move(name));
  ScanContext context{sink, store_.Folders(), events_.get(), ui_.ScanProgress(), ui_.Counters(), &stop,
                      &contentLimits_};
  const Result code = engine_->Scan(depth, context);
  // What a stopped scan found of the bin is listed too, as it was found
  // or paired: the user keeps everything the scan saw.
  sink.Release(*engine_);
  sink.Flush();
  if (stop) return ScanOutcome::Stopped;
  if (code != kOk) {
    Tell({SessionEventKind::ScanFailed, code});
    return ScanOutcome::Failed;
  }
  return ScanOutcome::Completed;
}

ScanOutcome Session::Scan(const SourceChoice& source, const std::string& filter, const std::atomic<bool>& stop) {
  store_.Clear();
  ui_.OnEntriesListed(0);
  if (OpenEngine(source, Raw::Offer) != kOk) {
    Close();
    return ScanOutcome::Failed;
  }
  store_.SetVolume({source.DriveRoot(), engine_->Kind()});
  ui_.OnScanStart();
  ScanOutcome outcome = RunScan(ScanDepth::Normal, filter, stop);
  // A scan that failed leaves nothing open to read again; one that the user
  // stopped is not followed by the offer of a slower one.
  if (outcome == ScanOutcome::Failed) {
    Close();
  } else if (outcome == ScanOutcome::Completed && engine_->Deeper() != DeeperScan::None &&
             ui_.OfferDeeperScan(engine_->Deeper())) {
    if (engine_->DeepScanStartsAfresh()) {
      store_.Clear();
      store_.SetVolume({source.DriveRoot(), engine_->Kind()});
      ui_.OnEntriesListed(0);
    }
    outcome = RunScan(ScanDepth::Deep, filter, stop);
  }
  // Then the content search: offered after the scans (asked already where
  // the source has no file system to scan).
  if (outcome == ScanOutcome::Completed && engine_ && engine_->HasStage(FinderStage::Content)) {
    bool search = contentAgreed_;
    FinderEstimate estimate;
    if (!search && engine_->Estimate(FinderStage::Content, ui_.ShowsContentEstimate(), &estimate) == kOk)
      search = ui_.OfferContentSearch({estimate.bytes, estimate.seconds, false}, &contentLimits_);
    if (search) outcome = RunScan(ScanDepth::Content, filter, stop);
  }
  if (Progress* progress = ui_.ScanProgress()) progress->SetPosition(0);
  ui_.OnScanEnd();
  return outcome;
}

std::string Session::FolderText(FolderId folder, const FolderMarkers& markers) const {
  return store_.Volume().driveRoot + store_.Folders().Path(folder, markers);
}

std::string Session::DisplayPath(size_t entry) {
  const FoundEntry e = store_.Get(entry);
  std::string path = FolderText(e.parent, ui_.DisplayMarkers());
  if (!path.empty() && path.back() != '\\') path.push_back('\\');
  return path + e.name;
}

Result Session::ListTraces(TraceSink& sink, const std::atomic<bool>& stop) {
  if (!engine_) return kErrNotSupported;
  return engine_->ListTraces(sink, store_.Folders(), &stop);
}

Result Session::Describe(size_t entry, const FolderMarkers& markers, EntryDescription* out) {
  if (!engine_ || entry >= store_.Size()) return kErrInvalidParameter;
  return engine_->Describe(store_.Get(entry), markers, out);
}

}  // namespace tovane

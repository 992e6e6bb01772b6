#pragma once
// What an engine has to tell the user while it works, as a typed value: the
// engine never shows anything itself. The front ends turn each event into
// the text and the box (or the line on the terminal) that the user sees.

#include <cstdint>
#include <string>

#include "platform/result_codes.h"

namespace tovane {

enum class EngineEventKind {
  // A read or write failed with `code`; `context` names the call where the
  // user has always been told it ("ReadFile1: " of the full scan), or is
  // empty.
  IoFailed,
  // A failed call named by a fixed text of the engine's own ("CFATDrive::
  // WriteLogicalSectors#WriteFile Failed!!"), shown as a warning with OK
  // and Cancel whose answer is not used.
  Caution,
  // A fixed text of the engine's own, shown plain ("CNTFSDrive::LoadMFT
  // #SetFilePointer Failed!!", "MFT Overflow!").
  Notice,
  RootUnreadable,          // the root folder could not be read
  DirectoryUnreadable,     // a folder could not be read, or lay too deep
  BootSectorUnreadable,    // FAT: no boot sector of any sector size
  UnknownFileSystem,       // FAT: the boot sector describes no FAT volume
  BackupBootRegionUsed,    // exFAT: the main boot region is damaged
  MftNoMemory,             // NTFS: the MFT does not fit in memory
  RecordsUnreadable,       // NTFS: `count` MFT records could not be read
  // A long piece of work that the user waits for: `step` 1 loading the MFT,
  // 2 erasing; LongWorkEnd closes what LongWorkBegin opened.
  LongWorkBegin,
  LongWorkEnd,
};

struct EngineEvent {
  EngineEventKind kind = EngineEventKind::IoFailed;
  Result code = kOk;
  uint64_t count = 0;
  int step = 0;
  std::string context;
};

// Receives an engine's events on the engine's thread, in order.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void OnEvent(const EngineEvent& event) = 0;
};

// Reports through a sink that may be absent (a caller that wants nothing
// told).
inline void Report(EventSink* sink, EngineEvent event) {
  if (sink != nullptr) sink->OnEvent(event);
}
inline void ReportIo(EventSink* sink, Result code, std::string context = {}) {
  Report(sink, EngineEvent{EngineEventKind::IoFailed, code, 0, 0, std::move(context)});
}
inline void ReportKind(EventSink* sink, EngineEventKind kind) { Report(sink, EngineEvent{kind, kOk, 0, 0, {}}); }
inline void ReportText(EventSink* sink, EngineEventKind kind, std::string text) {
  Report(sink, EngineEvent{kind, kOk, 0, 0, std::move(text)});
}

// Sends LongWorkBegin now and LongWorkEnd when it goes out of scope.
class LongWork {
 public:
  LongWork(EventSink* sink, int step) : sink_(sink), step_(step) {
    Report(sink_, EngineEvent{EngineEventKind::LongWorkBegin, kOk, 0, step_, {}});
  }
  ~LongWork() { Report(sink_, EngineEvent{EngineEventKind::LongWorkEnd, kOk, 0, step_, {}}); }
  LongWork(const LongWork&) = delete;
  LongWork& operator=(const LongWork&) = delete;

 private:
  EventSink* sink_;
  int step_;
};

}  // namespace tovane

#pragma once
// The UI ports on a terminal: message boxes become lines on standard error,
// questions are asked on the terminal (or answered from the flags), progress
// bars are drawn on standard error when it is a terminal.

#include <chrono>
#include <mutex>
#include <string>

#include "ui/message_port.h"
#include "found/progress.h"
#include "ui/progress_port.h"

namespace tovane::cli {

class TerminalMessages : public MessagePort {
 public:
  // deep: answer the offers of the slower scans with OK. yes: answer every
  // other question with OK. interactive: ask the rest on the terminal;
  // otherwise they are answered Cancel.
  TerminalMessages(bool deep, bool yes, bool interactive);
  Answer Show(const Message& message) override;

 private:
  std::mutex mutex_;
  bool deep_;
  bool yes_;
  bool interactive_;
};

class TerminalProgress : public ProgressPort {
 public:
  TerminalProgress(std::string label, bool enabled);
  ~TerminalProgress() override;
  void SetRange(int64_t low, int64_t high) override;
  void SetStep(int64_t step) override { step_ = step; }
  void StepIt() override { Move(position_ + step_); }
  void SetPosition(int64_t position) override { Move(position); }
  void Advance(int64_t delta) override { Move(position_ + delta); }

 private:
  void Move(int64_t position);
  void Draw(bool final);
  void Clear();

  std::string label_;
  bool enabled_;
  bool drawn_ = false;
  int64_t low_ = 0, high_ = 0, step_ = 1, position_ = 0;
  std::chrono::steady_clock::time_point start_, lastDraw_;
};

// The content search's progress: bytes read of all, the speed and the time
// left, a few times a second on standard error when it is a terminal.
class TerminalByteProgress : public Progress, public ScanCounters {
 public:
  TerminalByteProgress(std::string label, bool enabled) : label_(std::move(label)), enabled_(enabled) {}
  ~TerminalByteProgress() override;
  void SetRange(int64_t, int64_t) override {}
  void SetStep(int64_t) override {}
  void StepIt() override {}
  void SetPosition(int64_t) override {}
  void Advance(int64_t) override {}
  void SetCounts(uint64_t, uint64_t) override {}
  void SetBytes(uint64_t done, uint64_t total, uint64_t bytesPerSecond, uint64_t secondsLeft) override;

 private:
  std::string label_;
  bool enabled_;
  bool drawn_ = false;
};

}  // namespace tovane::cli

#pragma once
// In-memory forms of the UI ports: tests script the user's answers and read
// back what was shown.

#include <array>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "ui/message_port.h"
#include "ui/progress_port.h"

namespace tovane {

// Answers questions from a script (OK when the script has run out, unless
// told otherwise) and keeps every message shown.
class ScriptedMessages : public MessagePort {
 public:
  Answer Show(const Message& message) override;
  void Queue(Answer answer) { answers_.push_back(answer); }
  void SetDefault(Answer answer) { default_ = answer; }
  std::vector<Message> Shown();
  // True when a shown message's text equals `text`.
  bool WasShown(const std::string& text);

 private:
  std::mutex mutex_;
  std::deque<Answer> answers_;
  Answer default_ = Answer::Ok;
  std::vector<Message> shown_;
};

class MemoryProgress : public ProgressPort {
 public:
  void SetRange(int64_t low, int64_t high) override { low_ = low, high_ = high; }
  void SetStep(int64_t step) override { step_ = step; }
  void StepIt() override { position_ += step_; ++steps_; }
  void SetPosition(int64_t position) override { position_ = position; }
  void Advance(int64_t delta) override { position_ += delta; ++advances_; }

  int64_t low() const { return low_; }
  int64_t high() const { return high_; }
  int64_t position() const { return position_; }
  int64_t steps() const { return steps_; }
  int64_t advances() const { return advances_; }

 private:
  int64_t low_ = 0, high_ = 100, step_ = 10, position_ = 0, steps_ = 0, advances_ = 0;
};

class MemoryText : public TextPort {
 public:
  void SetText(const std::string& text) override;
  std::string Text() override;

 private:
  std::mutex mutex_;
  std::string text_;
};

class MemoryButton : public ButtonPort {
 public:
  void SetCaption(const std::string& caption) override;
  std::string Caption() override;
  void Enable(bool enabled) override { enabled_ = enabled; }
  bool IsEnabled() override { return enabled_; }

 private:
  std::mutex mutex_;
  std::string caption_;
  bool enabled_ = true;
};

class MemoryWait : public WaitPort {
 public:
  void Open(int mode) override { events_.push_back(mode); ++open_; }
  void Close() override { events_.push_back(0); --open_; }
  // Modes opened, with 0 for each close, in order.
  const std::vector<int>& events() const { return events_; }
  int openCount() const { return open_; }

 private:
  std::vector<int> events_;
  int open_ = 0;
};

// Chooses folders from a script; an empty entry is a Cancel.
class ScriptedFolders : public FolderPort {
 public:
  bool ChooseFolder(const std::string& title, std::string* path) override;
  void ShowFolder(const std::string& path) override { shown_.push_back(path); }
  void Queue(const std::string& path) { choices_.push_back(path); }
  const std::vector<std::string>& shown() const { return shown_; }
  int asked() const { return asked_; }

 private:
  std::deque<std::string> choices_;
  std::vector<std::string> shown_;
  int asked_ = 0;
};

}  // namespace tovane

/*
 * Plays the user's part from queued answers and folder paths, and keeps the messages and texts it
 * is given for reading back.
 */
#include "ui/memory_ports.h"

#include <algorithm>
#include <utility>

namespace tovane {


Answer ScriptedMessages::Show(const Message& message) {
  std::lock_guard<std::mutex> lock(mutex_);
  shown_.push_back(message);
  // A message with only an OK button takes nothing from the script: with Cancel queued, it returns
  // Ok and the next question gets the Cancel.
  if (message.buttons == MessageButtons::Ok) return Answer::Ok;
  if (answers_.empty()) return default_;
  const Answer answer = answers_.front();
  answers_.pop_front();
  return answer;
}

std::vector<Message> ScriptedMessages::Shown() {
  std::lock_guard<std::mutex> lock(mutex_);
  return shown_;
}

bool ScriptedMessages::WasShown(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& m : shown_)
    if (m.text == text) return true;
  return false;
}

void MemoryText::SetText(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  text_ = text;
}

std::string MemoryText::Text() {
  std::lock_guard<std::mutex> lock(mutex_);
  return text_;
}

void MemoryButton::SetCaption(const std::string& caption) {
  std::lock_guard<std::mutex> lock(mutex_);
  caption_ = caption;
}

std::string MemoryButton::Caption() {
  std::lock_guard<std::mutex> lock(mutex_);
  return caption_;
}

bool ScriptedFolders::ChooseFolder(const std::string&, std::string* path) {
  // Counted first, so cancelled requests count too.
  ++asked_;
  // A script that has run out acts as a Cancel and leaves `path` untouched; a queued empty entry
  // is used up and empties it.
  if (choices_.empty()) return false;
  *path = choices_.front();
  choices_.pop_front();
  return !path->empty();
}

}  // namespace tovane

#pragma once
#include <cstdint>
#include <string>

#include "found/progress.h"

namespace tovane {

// A progress bar (the scan's upper bar, the copy bar beside Recovery) is a
// Progress that the engines move.
using ProgressPort = Progress;

// A one-line text control: the count box, the position boxes, the filter.
class TextPort {
 public:
  virtual ~TextPort() = default;
  virtual void SetText(const std::string& text) = 0;
  virtual std::string Text() = 0;
};

// A push button whose caption and state the commands change.
class ButtonPort {
 public:
  virtual ~ButtonPort() = default;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual std::string Caption() = 0;
  virtual void Enable(bool enabled) = 0;
  virtual bool IsEnabled() = 0;
};

// The window that asks the user to wait (mode 1: loading the MFT, mode 2:
// erasing files); it cannot be dismissed, the code that opened it closes it.
class WaitPort {
 public:
  virtual ~WaitPort() = default;
  virtual void Open(int mode) = 0;
  virtual void Close() = 0;
};

// Choosing the recovery destination and showing it afterwards.
class FolderPort {
 public:
  virtual ~FolderPort() = default;
  // False when the user cancelled.
  virtual bool ChooseFolder(const std::string& title, std::string* path) = 0;
  virtual void ShowFolder(const std::string& path) = 0;
};

}  // namespace tovane

#pragma once
// The content search's question: what it reads and how long it takes, with
// the two limits the user may set (the smallest picture, the smallest
// file), OK to search and Cancel not to.

#include "ui/main_window_ports.h"
#include "win32/dialog.h"

namespace tovane::win32 {

class ContentSearchDialog : public Dialog {
 public:
  ContentSearchDialog(std::string question, ContentLimits limits);
  const ContentLimits& Limits() const { return limits_; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  std::string question_;
  ContentLimits limits_;
};

// The question as a port: the dialog runs modally on the asking thread,
// owned by the main window.
class WindowContentSearch : public ContentSearchPort {
 public:
  explicit WindowContentSearch(HWND owner) : owner_(owner) {}
  bool Ask(const std::string& question, ContentLimits* limits) override;

 private:
  HWND owner_;
};

}  // namespace tovane::win32

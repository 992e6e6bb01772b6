#pragma once
// Message boxes, as the engines and commands ask for them. The Win32 front
// end shows real boxes; the command line prints them and answers questions
// from the terminal or its flags; tests script the answers.

#include <string>

#include "platform/result_codes.h"

namespace tovane {

enum class MessageIcon { None, Information, Warning, Error };
enum class MessageButtons { Ok, OkCancel };
enum class Answer { Ok, Cancel };

// What a box is about, so that a front end that answers without showing it
// (the command line, from its flags) never has to recognise its text.
enum class MessageKind {
  Notice,            // a result, refusal or failure: only OK
  Question,          // any other question
  FullScanOffer,     // after the normal NTFS scan: run the full scan?
  FreeClusterOffer,  // after the FAT directory scan: scan the free clusters?
  FullScanClear,     // the full scan's buffer is full: clear the list and go on?
  SameDrive,         // the destination lies on the scanned volume: go on?
  Overwrite,         // a file of that name exists: replace it?
  WipeConfirm,       // really wipe?
};

struct Message {
  std::string text;
  std::string caption;  // empty: the program's name
  MessageIcon icon = MessageIcon::None;
  MessageButtons buttons = MessageButtons::Ok;
  bool topmost = false;
  bool ownerless = false;  // shown without the main window as owner
  MessageKind kind = MessageKind::Notice;
};

class MessagePort {
 public:
  virtual ~MessagePort() = default;
  virtual Answer Show(const Message& message) = 0;

  void Inform(const std::string& text) { Show({text, {}, MessageIcon::Information}); }
  void Warn(const std::string& text) { Show({text, {}, MessageIcon::Warning}); }
  void Fail(const std::string& text) { Show({text, {}, MessageIcon::Error}); }
  void Plain(const std::string& text) { Show({text, {}, MessageIcon::None}); }
  // A question with OK and Cancel; true for OK.
  bool Ask(const std::string& text, MessageIcon icon, MessageKind kind = MessageKind::Question) {
    return Show({text, {}, icon, MessageButtons::OkCancel, false, false, kind}) == Answer::Ok;
  }
};

// The text of a result code: the system's text, or ours for the program's
// own codes that have none.
std::string ResultText(Result code);
// An error box with the text of a code.
void ShowSystemError(MessagePort& messages, Result code);
// The same with a prefix directly before the text ("ReadFile1: ...").
void ShowSystemErrorWithPrefix(MessagePort& messages, const std::string& prefix, Result code);

}  // namespace tovane

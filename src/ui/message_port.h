#pragma once
// Message boxes, as the engines and commands ask for them. The Win32 front
// end shows real boxes; the command line prints them and answers questions
// from the terminal or its flags; tests script the answers.

#include <string>

namespace tovane {

enum class MessageIcon { None, Information, Warning, Error };
enum class MessageButtons { Ok, OkCancel };
enum class Answer { Ok, Cancel };

struct Message {
  std::string text;
  std::string caption;  // empty: the program's name
  MessageIcon icon = MessageIcon::None;
  MessageButtons buttons = MessageButtons::Ok;
  bool topmost = false;
  bool ownerless = false;  // shown without the main window as owner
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
  bool Ask(const std::string& text, MessageIcon icon) {
    return Show({text, {}, icon, MessageButtons::OkCancel}) == Answer::Ok;
  }
};

// The text of a result code: the system's text, or ours for the program's
// own codes that have none.
std::string ResultText(int code);
// An error box with the text of a code.
void ShowSystemError(MessagePort& messages, int code);
// The same with a prefix directly before the text ("ReadFile1: ...").
void ShowSystemErrorWithPrefix(MessagePort& messages, const std::string& prefix, int code);

}  // namespace tovane

/*
 * Puts messages, questions and progress bars on standard error, which leaves standard output to
 * the command's results. A message becomes one line, and a question is settled by the flags given
 * at construction or by reading standard input. A bar is redrawn in place by returning to the
 * start of the line and erasing it. Each bar remembers whether it is on screen, so that it erases
 * the line only when it has drawn there.
 */
#include "cli/terminal_ports.h"

#include <cstdio>
#include <iostream>

#include "platform/console.h"
#include "ui/content_texts.h"
#include "ui/string_table.h"

namespace tovane::cli {

TerminalMessages::TerminalMessages(bool deep, bool yes, bool interactive)
    : deep_(deep), yes_(yes), interactive_(interactive) {}

Answer TerminalMessages::Show(const Message& message) {
  // Held until the question is answered, so a message from another thread waits and can't land in
  // the middle of a prompt.
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string kind = message.icon == MessageIcon::Error     ? UiString(kStrCliError)
                           : message.icon == MessageIcon::Warning ? UiString(kStrCliWarning)
                                                                  : std::string();
  if (StderrIsTerminal()) std::cerr << "\r\033[K";  // over a progress bar
  std::cerr << "tovane: " << kind << message.text << "\n";
  if (message.buttons == MessageButtons::Ok) return Answer::Ok;

  // Tested before yes_, so --yes alone does not accept a slower scan; only deep_ decides.
  const bool offer = message.kind == MessageKind::FullScanOffer || message.kind == MessageKind::FreeClusterOffer;
  if (offer) {
    std::cerr << UiString(deep_ ? kStrCliAnswerDeep : kStrCliAnswerNoDeep) << "\n";
    return deep_ ? Answer::Ok : Answer::Cancel;
  }
  if (yes_) {
    std::cerr << UiString(kStrCliAnswerYes) << "\n";
    return Answer::Ok;
  }
  if (!interactive_) {
    std::cerr << UiString(kStrCliAnswerNoTerminal) << "\n";
    return Answer::Cancel;
  }
  for (;;) {
    std::cerr << UiString(kStrCliAskOkCancel) << std::flush;
    std::string line;
    // End of input counts as Cancel; without this the loop would ask forever once standard input
    // is closed.
    if (!std::getline(std::cin, line)) return Answer::Cancel;
    // Matches whole lines exactly. Anything else, an empty line included, asks again.
    if (line == "o" || line == "O" || line == "ok" || line == "OK" || line == "y" || line == "yes") return Answer::Ok;
    if (line == "c" || line == "C" || line == "cancel" || line == "n" || line == "no") return Answer::Cancel;
  }
}

TerminalProgress::TerminalProgress(std::string label, bool enabled) : label_(std::move(label)), enabled_(enabled) {}

TerminalProgress::~TerminalProgress() { Clear(); }

void TerminalProgress::SetRange(int64_t low, int64_t high) {
  low_ = low;
  high_ = high;
  position_ = low;
  // Setting lastDraw_ as well holds back the first drawing for 100 ms, so short work shows no bar
  // before it reaches the end of its range.
  start_ = lastDraw_ = std::chrono::steady_clock::now();
}

void TerminalProgress::Move(int64_t position) {
  // Must be worked out before position_ is overwritten.
  const bool back = position < position_;
  position_ = position;
  if (!enabled_) return;
  if (back && position <= low_) {
    Clear();  // a bar set back to its start has finished
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  // Redraw a few times a second: a scan moves the bar once per record.
  if (now - lastDraw_ < std::chrono::milliseconds(100) && position < high_) return;
  lastDraw_ = now;
  Draw(false);
}

void TerminalProgress::Draw(bool) {
  // At least 1, so an empty range does not divide by zero.
  const int64_t span = high_ > low_ ? high_ - low_ : 1;
  int64_t done = position_ - low_;
  if (done < 0) done = 0;
  if (done > span) done = span;
  const int percent = static_cast<int>(done * 100 / span);
  const int width = 30;
  // For a range of 0 to 200 at position 50, percent is 25 and filled is 7 of the 30 places.
  const int filled = static_cast<int>(done * width / span);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
  // The precision cuts the row of marks to filled and the padded empty string fills the rest, so
  // the literal must be at least width characters long.
  std::fprintf(stderr, "\r\033[K%s [%.*s%*s] %3d%%  %.0f/s", label_.c_str(), filled,
               "##############################", width - filled, "", percent, rate);
  std::fflush(stderr);
  drawn_ = true;
}

void TerminalProgress::Clear() {
  if (!drawn_) return;
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  drawn_ = false;
}

TerminalByteProgress::~TerminalByteProgress() {
  if (drawn_) std::fprintf(stderr, "\r\033[K");
}

void TerminalByteProgress::SetBytes(uint64_t done, uint64_t total, uint64_t bytesPerSecond, uint64_t secondsLeft) {
  if (!enabled_) return;
  if (done >= total && drawn_) {
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    drawn_ = false;
    return;
  }
  // A total of 0 shows 0% and avoids the division.
  const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 0;
  std::fprintf(stderr, "\r\033[K%s %3d%%  %s", label_.c_str(), percent,
               BytesProgressText(done, total, bytesPerSecond, secondsLeft).c_str());
  std::fflush(stderr);
  drawn_ = true;
}

}  // namespace tovane::cli

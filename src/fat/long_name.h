#pragma once
// The long name of an entry, gathered from the long-name parts that stand
// directly before its short entry. The parts lie on disk last part first,
// so each part met goes in front of the text gathered so far.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tovane {

class LongNameCollector {
 public:
  // 20 parts of 13 characters hold the longest name (255 characters); parts
  // past that in one run are dropped.
  static constexpr int kMaxParts = 20;
  static constexpr size_t kCharsPerPart = 13;

  // Called for nearly every slot of a free-cluster scan, so cheap when empty.
  void Clear() {
    if (parts_ == 0) return;
    text_.clear();
    parts_ = 0;
    last_ = 0;
  }
  // A long-name part met at slot `index`.
  void Add(std::span<const uint8_t> slot, size_t index);
  // True when parts were gathered and the last of them stands at index - 1.
  bool EndsBefore(size_t index) const { return parts_ > 0 && last_ + 1 == index; }
  int parts() const { return parts_; }
  // The gathered text up to its first NUL character, as UTF-8.
  std::string Name() const;
  // Whether the gathered parts make the whole name of the short entry
  // `slot`. Parts lost in front of the run (the cluster before was not
  // read with this one) leave the beginning of a name without its end:
  // the text then has no closing NUL, and unless its extension agrees with
  // the 8.3 one it is taken for a cut name.
  bool WholeFor(std::span<const uint8_t> slot) const;

 private:
  std::u16string text_;
  int parts_ = 0;
  size_t last_ = 0;
};

}  // namespace tovane

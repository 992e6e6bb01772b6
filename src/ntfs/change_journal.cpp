/*
 * Gathers deletions from journal records and tells when a given file was deleted. Take appends
 * them in the order they arrive, Finish sorts them and keeps one per file, and DeletedAt relies on
 * that order for its binary search. A deletion kept after Finish stops the answers until Finish
 * runs again.
 */
#include "ntfs/change_journal.h"

#include <algorithm>

namespace tovane {

void ChangeJournal::Clear() {
  // Swapping with an empty vector gives the memory back, which clear() need not do.
  std::vector<Deletion>().swap(deletions_);
  finished_ = false;
  full_ = false;
}

void ChangeJournal::Take(const UsnRecord& record) {
  if ((record.reason & kUsnFileDelete) == 0 || record.time == 0) return;
  if (deletions_.size() >= kMaxDeletions) {
    full_ = true;
    return;
  }
  deletions_.push_back({record.file.Record() << 16 | record.file.Sequence(), record.time});
  finished_ = false;
}

void ChangeJournal::Finish() {
  // By file, the latest time last; then one deletion per file.
  std::sort(deletions_.begin(), deletions_.end(), [](const Deletion& a, const Deletion& b) {
    return a.reference != b.reference ? a.reference < b.reference : a.time < b.time;
  });
  std::vector<Deletion> kept;
  kept.reserve(deletions_.size());
  for (size_t i = 0; i < deletions_.size(); ++i)
    if (i + 1 == deletions_.size() || deletions_[i + 1].reference != deletions_[i].reference)
      kept.push_back(deletions_[i]);
  deletions_.swap(kept);
  finished_ = true;
}

uint64_t ChangeJournal::Find(uint64_t record, uint16_t sequence) const {
  const uint64_t reference = record << 16 | sequence;
  const auto it = std::lower_bound(deletions_.begin(), deletions_.end(), reference,
                                   [](const Deletion& d, uint64_t r) { return d.reference < r; });
  return it != deletions_.end() && it->reference == reference ? it->time : 0;
}

uint64_t ChangeJournal::DeletedAt(uint64_t record, uint16_t sequence) const {
  // A larger number would lose its top bits in the shift by 16 and could match another file.
  if (!finished_ || record > 0x0000FFFFFFFFFFFFull) return 0;
  // The sequence the file had: the one FreedRecordSequence moves on to
  // `sequence`.
  const uint16_t lived = sequence == 1 ? uint16_t{0xFFFF} : static_cast<uint16_t>(sequence - 1);
  // Sequence 8 is looked up as 7 first, then as 8; sequence 1 as 0xFFFF, then as 1.
  if (sequence != 0) {
    if (const uint64_t t = Find(record, lived); t != 0) return t;
  }
  return Find(record, sequence);
}

}  // namespace tovane

#pragma once
// What the change journal tells of deleted files: when each was deleted,
// by its MFT record number and the sequence number it had while it lived.
// Fed the journal's records in any order; answers once Finish has run.

#include <cstdint>
#include <vector>

#include "ntfs/usn_journal.h"

namespace tovane {

class ChangeJournal {
 public:
  // The most deletions kept (16 bytes each): a journal of many GiB may
  // name more; those past the bound are not kept, and Full() says so.
  static constexpr size_t kMaxDeletions = size_t{4} << 20;

  void Clear();
  // Takes one record of the journal; only deletions are kept.
  void Take(const UsnRecord& record);
  // Sorts what was taken: the latest deletion of each file stands.
  void Finish();

  // When the file whose record `record` now has `sequence` (no longer in
  // use) was deleted, as FILETIME; 0 when the journal does not say. NTFS
  // moves a record's sequence number on when it frees the record, so the
  // journal names the file by the number before (skipping 0 as NTFS does);
  // a writer that leaves the number is matched too.
  uint64_t DeletedAt(uint64_t record, uint16_t sequence) const;

  size_t Deletions() const { return deletions_.size(); }
  // More deletions were named than are kept.
  bool Full() const { return full_; }

 private:
  struct Deletion {
    uint64_t reference;  // record number << 16 | sequence
    uint64_t time;
  };
  uint64_t Find(uint64_t record, uint16_t sequence) const;

  std::vector<Deletion> deletions_;
  bool finished_ = false;
  bool full_ = false;
};

}  // namespace tovane

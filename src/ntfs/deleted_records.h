#pragma once
// The records the normal scan finds not in use, kept compactly until the
// MFT has streamed past and every folder is known: what a row shows of
// each, with the names in one arena.

#include <cstdint>
#include <string>
#include <vector>

#include "ntfs/file_detail.h"

namespace tovane {

class DeletedRecords {
 public:
  void Clear();
  // False when memory runs out.
  bool Add(uint32_t index, const FileDetail& detail);
  size_t size() const { return entries_.size(); }
  size_t Bytes() const { return entries_.capacity() * sizeof(Entry) + names_.capacity(); }

  uint32_t Index(size_t i) const { return entries_[i].index; }
  // The record's details as the scan found them, with the state of its
  // data and its four times; its path is left empty (the scan places it
  // in the folder table).
  void Get(size_t i, FileDetail* detail) const;

 private:
  struct Entry {
    uint64_t size;
    uint64_t overwrittenBytes;
    uint64_t dataBytes;  // what overwrittenBytes is a share of
    uint64_t parentReference;
    uint64_t creationTime;
    uint64_t modificationTime;
    uint64_t mftChangeTime;
    uint64_t accessTime;
    uint32_t index;
    uint32_t dosAttributes;
    uint32_t nameFlags;
    uint32_t nameAt;
    uint16_t nameLength;
    uint16_t sequence;
    uint16_t flags;
  };
  std::vector<Entry> entries_;
  std::string names_;
};

}  // namespace tovane

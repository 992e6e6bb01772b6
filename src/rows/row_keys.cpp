#include "rows/row_keys.h"

#include <charconv>
#include <optional>

#include "rows/row_format.h"

namespace tovane {
namespace {

// A key as a scan wrote it: a decimal integer, with a minus sign where it
// is negative, and nothing else.
std::optional<int64_t> ReadKey(const std::string& text) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || at != end || text.empty()) return std::nullopt;
  return value;
}

bool InRange(std::optional<int64_t> value, int64_t low, int64_t high) {
  return value && *value >= low && *value <= high;
}

}  // namespace

void EncodeKeys(const NtfsRowKeys& keys, RowCells* cells) {
  (*cells)[kColKey1] = KeyText(int64_t{keys.recordIndex} - kFirstUserRecord);
  (*cells)[kColKey2] = keys.fullScan ? KeyText(static_cast<int64_t>(keys.cluster)) : KeyText(-1);
  (*cells)[kColKey3] = keys.fullScan ? KeyText(keys.position) : std::string();
}

void EncodeKeys(const FatRowKeys& keys, FatType type, RowCells* cells) {
  (*cells)[kColKey1] = KeyText(keys.firstCluster);
  if (keys.inFreeCluster) {
    (*cells)[kColKey2] = KeyText(keys.slotCluster);
    (*cells)[kColKey3] = KeyText(keys.slotOffset);
  } else {
    // FAT16 rows have always carried a 0 here; FAT12 and FAT32 rows nothing.
    (*cells)[kColKey2] = type == FatType::Fat16 ? KeyText(0) : std::string();
    (*cells)[kColKey3].clear();
  }
}

void EncodeKeys(const ExfatRowKeys& keys, RowCells* cells) {
  (*cells)[kColKey1] = KeyText(keys.firstCluster);
  (*cells)[kColKey2] = KeyText(keys.setCluster);
  (*cells)[kColKey3] = KeyText(keys.setOffset);
}

bool DecodeKeys(const RowCells& cells, NtfsRowKeys* keys) {
  const auto key1 = ReadKey(cells[kColKey1]);
  const auto key2 = ReadKey(cells[kColKey2]);
  if (!InRange(key1, -int64_t{kFirstUserRecord}, int64_t{UINT32_MAX} - kFirstUserRecord) || !key2) return false;
  NtfsRowKeys read;
  read.recordIndex = static_cast<uint32_t>(*key1 + kFirstUserRecord);
  if (*key2 != -1) {
    const auto key3 = ReadKey(cells[kColKey3]);
    if (*key2 < 0 || !InRange(key3, 0, UINT32_MAX)) return false;
    read.fullScan = true;
    read.cluster = static_cast<uint64_t>(*key2);
    read.position = static_cast<uint32_t>(*key3);
  }
  *keys = read;
  return true;
}

bool DecodeKeys(const RowCells& cells, FatRowKeys* keys) {
  const auto key1 = ReadKey(cells[kColKey1]);
  if (!InRange(key1, 0, UINT32_MAX)) return false;
  FatRowKeys read;
  read.firstCluster = static_cast<uint32_t>(*key1);
  // A directory-scan row holds nothing or 0 here; a slot's cluster is 2 or
  // more.
  if (!cells[kColKey2].empty() && cells[kColKey2] != "0") {
    const auto key2 = ReadKey(cells[kColKey2]);
    const auto key3 = ReadKey(cells[kColKey3]);
    if (!InRange(key2, 2, UINT32_MAX) || !InRange(key3, 0, UINT32_MAX)) return false;
    read.inFreeCluster = true;
    read.slotCluster = static_cast<uint32_t>(*key2);
    read.slotOffset = static_cast<uint32_t>(*key3);
  }
  *keys = read;
  return true;
}

bool DecodeKeys(const RowCells& cells, ExfatRowKeys* keys) {
  const auto key1 = ReadKey(cells[kColKey1]);
  const auto key2 = ReadKey(cells[kColKey2]);
  const auto key3 = ReadKey(cells[kColKey3]);
  // A listed set lies in a cluster of the heap (2 or more); a listed entry's
  // first cluster is one too, as it is free.
  if (!InRange(key1, 2, UINT32_MAX) || !InRange(key2, 2, UINT32_MAX) || !InRange(key3, 0, UINT32_MAX)) return false;
  *keys = ExfatRowKeys{static_cast<uint32_t>(*key1), static_cast<uint32_t>(*key2), static_cast<uint32_t>(*key3)};
  return true;
}

}  // namespace tovane

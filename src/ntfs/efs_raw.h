#pragma once
// The raw form of an encrypted file, as the system's raw encrypted-file import
// takes it: a fixed header, the $EFS metadata, a stream header naming
// "::$DATA", then the cipher text, cut into 64 KiB segments with a 512-byte
// header after each whole segment when the file is larger than 64 KiB.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tovane {

inline constexpr size_t kEfsFileHeaderSize = 66;
inline constexpr size_t kEfsStreamHeaderSize = 554;
inline constexpr size_t kEfsSegmentHeaderSize = 512;
inline constexpr uint64_t kEfsSegmentSize = 65536;

std::array<uint8_t, kEfsFileHeaderSize> EfsFileHeader();

// `fileSize` is the encrypted stream's size; `segmented` when the data that
// follows is cut into segments (fileSize above 64 KiB).
std::array<uint8_t, kEfsStreamHeaderSize> EfsStreamHeader(uint64_t fileSize, bool segmented);

// The header written after whole segment `index` (from 0); the one after the
// last whole segment is marked and carries the size of the remainder.
std::array<uint8_t, kEfsSegmentHeaderSize> EfsSegmentHeader(uint64_t index, bool last, uint64_t fileSize);

// Inserts a segment header after every whole 64 KiB of `data`.
void SegmentEfsData(std::vector<uint8_t>* data, uint64_t fileSize);

// The $EFS value as the raw form carries it, from a resident attribute: the
// attribute's bytes from 0x20 to its end, with the byte at 0x86 cleared.
std::vector<uint8_t> EfsValueFromResident(std::span<const uint8_t> attribute);

// Bytes of cipher text the raw form carries for a stream of `fileSize`
// bytes: whole clusters, one past the last whole one.
uint64_t EfsDataLength(uint64_t fileSize, uint32_t clusterSize);

}  // namespace tovane

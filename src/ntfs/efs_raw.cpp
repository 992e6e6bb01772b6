/*
 * Builds the fixed-layout headers of the raw encrypted form and arranges the cipher text between
 * them. Each header starts as a zero-filled array and only the offsets written here differ from 0.
 * SegmentEfsData takes its headers from EfsSegmentHeader; the file and stream headers are left to
 * the caller to place.
 */
#include "ntfs/efs_raw.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/le_reader.h"

namespace tovane {
namespace {

template <size_t N>
void PutBytes(std::array<uint8_t, N>& a, size_t offset, std::initializer_list<uint8_t> bytes) {
  std::copy(bytes.begin(), bytes.end(), a.begin() + static_cast<ptrdiff_t>(offset));
}

// Writes each character as two bytes, low byte first, with no terminator, so the text must be
// ASCII: "NTFS" at offset 4 fills bytes 4 to 11.
template <size_t N>
void PutUtf16(std::array<uint8_t, N>& a, size_t offset, std::string_view ascii) {
  for (size_t i = 0; i < ascii.size(); ++i) {
    a[offset + 2 * i] = static_cast<uint8_t>(ascii[i]);
    a[offset + 2 * i + 1] = 0;
  }
}

// Offsets of the $EFS value inside its resident attribute record.
constexpr size_t kEfsValueStart = 0x20;
constexpr size_t kEfsClearedByte = 0x86;

}  // namespace

std::array<uint8_t, kEfsFileHeaderSize> EfsFileHeader() {
  std::array<uint8_t, kEfsFileHeaderSize> h{};
  PutBytes(h, 0, {0x00, 0x01, 0x00, 0x00});
  PutUtf16(h, 4, "ROBS");
  PutBytes(h, 20, {0x1E, 0x00, 0x00, 0x00});
  PutUtf16(h, 24, "NTFS");
  PutBytes(h, 44, {0x02, 0x00, 0x00, 0x00});
  PutBytes(h, 48, {0x10, 0x19, 0x28, 0x02});
  PutUtf16(h, 54, "GURE");
  return h;
}

std::array<uint8_t, kEfsStreamHeaderSize> EfsStreamHeader(uint64_t fileSize, bool segmented) {
  std::array<uint8_t, kEfsStreamHeaderSize> h{};
  PutBytes(h, 0, {0x2A, 0x00, 0x00, 0x00});
  PutUtf16(h, 4, "NTFS");
  PutBytes(h, 24, {0x0E, 0x00, 0x00, 0x00});
  PutUtf16(h, 28, "::$DATA");
  if (segmented) {
    PutBytes(h, 43, {0x02, 0x01});
  } else {
    PutBytes(h, 43, {0x40, 0x00});
  }
  PutUtf16(h, 46, "GURE");
  PutBytes(h, 66, {0xF0, 0x01});
  // Segmented data states one full segment here, whatever the file's length. Unsegmented files are
  // at most 64 KiB, so the cast loses nothing.
  const uint32_t size = segmented ? 0x10000u : static_cast<uint32_t>(fileSize);
  StoreU32(&h[70], size);
  StoreU32(&h[74], size);
  StoreU32(&h[86], size);
  PutBytes(h, 80, {0x0E, 0x0E, 0x0C, 0x01, 0x01});
  return h;
}

std::array<uint8_t, kEfsSegmentHeaderSize> EfsSegmentHeader(uint64_t index, bool last, uint64_t fileSize) {
  std::array<uint8_t, kEfsSegmentHeaderSize> h{};
  PutBytes(h, 0, {0x00, 0x02, 0x01, 0x00});
  PutUtf16(h, 4, "GURE");
  StoreU16(&h[18], static_cast<uint16_t>(index + 1));
  PutBytes(h, 24, {0xF0, 0x01, 0x00, 0x00});
  uint32_t size = 0x10000;
  if (last) {
    // Replaces bytes 1 and 2 set above. The size then tells what follows this header: 150000 %
    // 65536 = 18928 for a 150000-byte file.
    StoreU16(&h[1], 0x00AE);
    size = static_cast<uint32_t>(fileSize % kEfsSegmentSize);
  }
  StoreU32(&h[28], size);
  StoreU32(&h[32], size);
  StoreU32(&h[44], size);
  PutBytes(h, 38, {0x10, 0x10, 0x0C, 0x01, 0x01});
  return h;
}

void SegmentEfsData(std::vector<uint8_t>* data, uint64_t fileSize) {
  const size_t size = data->size();
  const size_t blocks = size / kEfsSegmentSize;
  std::vector<uint8_t> out;
  out.reserve(size + blocks * kEfsSegmentHeaderSize);
  for (size_t i = 0; i < blocks; ++i) {  // bounded by the data's size
    const auto* block = data->data() + i * kEfsSegmentSize;
    out.insert(out.end(), block, block + kEfsSegmentSize);
    const auto header = EfsSegmentHeader(i, i + 1 == blocks, fileSize);
    out.insert(out.end(), header.begin(), header.end());
  }
  // The remainder gets no header after it; data shorter than one segment comes out unchanged.
  out.insert(out.end(), data->begin() + static_cast<ptrdiff_t>(blocks * kEfsSegmentSize), data->end());
  *data = std::move(out);
}

std::vector<uint8_t> EfsValueFromResident(std::span<const uint8_t> attribute) {
  if (attribute.size() <= kEfsValueStart) return {};
  std::vector<uint8_t> value(attribute.begin() + kEfsValueStart, attribute.end());
  // The offset counts from the attribute's start, so the byte cleared is value[0x66].
  if (kEfsClearedByte < attribute.size()) value[kEfsClearedByte - kEfsValueStart] = 0;
  return value;
}

uint64_t EfsDataLength(uint64_t fileSize, uint32_t clusterSize) {
  // The extra cluster is added even to an exact multiple: with 4096-byte clusters, 4096 and 5000
  // both give 8192. clusterSize must not be 0.
  return (fileSize / clusterSize + 1) * clusterSize;
}

}  // namespace tovane

#include "exfat/upcase_table.h"

#include "platform/le_reader.h"

namespace tovane {

uint32_t ExfatTableChecksum(std::span<const uint8_t> bytes) {
  uint32_t sum = 0;
  for (const uint8_t b : bytes) sum = ((sum & 1) ? 0x80000000u : 0u) + (sum >> 1) + b;
  return sum;
}

bool ExfatUpcase::Load(std::span<const uint8_t> bytes, uint32_t checksum) {
  m_map.clear();
  if (ExfatTableChecksum(bytes) != checksum) return false;
  constexpr size_t kChars = 0x10000;
  std::vector<char16_t> map;
  map.reserve(kChars);
  // Bounded by the stored bytes and by the 65536 characters a table maps.
  for (size_t at = 0; at + 2 <= bytes.size() && map.size() < kChars; at += 2) {
    const uint16_t value = LoadU16(bytes.data() + at);
    if (value == 0xFFFF && at + 4 <= bytes.size()) {
      at += 2;
      const size_t run = LoadU16(bytes.data() + at);
      for (size_t k = 0; k < run && map.size() < kChars; ++k) map.push_back(static_cast<char16_t>(map.size()));
      continue;
    }
    map.push_back(static_cast<char16_t>(value));
  }
  // Characters past the stored table map to themselves.
  while (map.size() < kChars) map.push_back(static_cast<char16_t>(map.size()));
  m_map = std::move(map);
  return true;
}

}  // namespace tovane

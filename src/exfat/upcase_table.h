#pragma once
// The volume's up-case table, which the NameHash of every name is computed
// over. Stored compressed: a run of characters that map to themselves is
// written as FFFF and the run's length.

#include <cstdint>
#include <span>
#include <vector>

namespace tovane {

class ExfatUpcase {
 public:
  // Empty: no table loaded, every character maps to itself.
  ExfatUpcase() = default;

  // The table from its stored bytes, checked against the checksum of its
  // directory entry. False (and the table stays empty) when the checksum
  // does not match.
  bool Load(std::span<const uint8_t> bytes, uint32_t checksum);
  bool Loaded() const { return !m_map.empty(); }

  char16_t Map(char16_t c) const { return c < m_map.size() ? m_map[c] : c; }

 private:
  std::vector<char16_t> m_map;
};

// The 32-bit rotate-and-add checksum of the up-case table's bytes.
uint32_t ExfatTableChecksum(std::span<const uint8_t> bytes);

}  // namespace tovane

#pragma once
// CRC-32 as GPT uses it (the IEEE 802.3 polynomial, reflected, 0xFFFFFFFF
// in and out): headers and entry arrays carry one each.

#include <cstdint>
#include <span>

namespace tovane {

// The CRC of `bytes`. `previous` continues a CRC over bytes that came before
// (0 to start), so a header can be checked in pieces around its CRC field.
uint32_t Crc32(std::span<const uint8_t> bytes, uint32_t previous = 0);

}  // namespace tovane

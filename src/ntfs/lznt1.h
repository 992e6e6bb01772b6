#pragma once
// LZNT1 decompression, written from the published format: a sequence of
// chunks, each holding up to 4096 bytes of output, either stored or as LZ77
// tokens whose offset/length split depends on the position in the chunk.

#include <cstddef>
#include <cstdint>
#include <span>

namespace tovane {

inline constexpr size_t kLznt1ChunkSize = 4096;

// Decompresses `in` into `out`. Returns true with the bytes produced, or
// false when the stream breaks the format: a chunk longer than the input, a
// back-reference before the chunk's start, a token cut off, or output that
// would not fit `out`. Never reads or writes outside the two spans.
//
// The stream ends at a zero chunk header or where the input ends. A chunk
// that produces fewer than 4096 bytes and is followed by another chunk is
// padded with zeros to 4096, since every chunk but the last stands for a
// full 4096 bytes of the original.
bool Lznt1Decompress(std::span<const uint8_t> in, std::span<uint8_t> out, size_t* produced);

}  // namespace tovane

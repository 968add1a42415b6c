// The direct roads' code packing: codes gather in a 64-bit word, lowest bit
// first as GIF wants; the word is stored whole at out, and out moves on by
// the bytes it completed. So out needs 8 writable bytes, and bits holds
// fewer than 8 bits between calls.
#pragma once

#include <cstdint>
#include <cstring>

namespace gif {

// Up to 57 bits of value at once.
[[gnu::always_inline]] inline void PackBits(uint64_t& bits, uint32_t& bitCount, uint8_t*& out, uint64_t value,
                                            uint32_t count) {
    bits |= value << bitCount;
    bitCount += count;
    std::memcpy(out, &bits, 8);
    const uint32_t whole = bitCount >> 3;
    out += whole;
    bits >>= whole * 8;
    bitCount &= 7;
}

}  // namespace gif

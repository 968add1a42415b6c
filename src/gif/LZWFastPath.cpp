// The LZW encoder's direct road. The codes are exactly those of the hashed
// string table: a string is in the dictionary or it is not, whichever
// structure is asked. Here the dictionary is a child table indexed by
// (pixel, prefix code), so each pixel costs one load; the hit-or-miss
// decision is folded into conditional moves instead of a branch, because on
// noisy pictures it is a coin toss; and the bits gather in a 64-bit word that
// is stored whole and advanced by the bytes it completed.
#include "gif/GIFEncoder.h"

#include "platform/Exceptions.h"

#include <cstring>
#include <new>

namespace gif {

namespace {

constexpr int kMaxCode = 4095;  // never assigned; a Clear takes its place
constexpr size_t kChildSlots = size_t(256) * 4096;

// The child table and the list of its filled slots. It is kept all zero
// between frames: every slot filled is recorded by the code it got, and a
// Clear or the end of a frame zeroes just those, so a frame never pays for
// clearing two megabytes. Kept per thread, made on first use.
struct ChildTable {
    std::unique_ptr<uint16_t[]> child;  // [pixel * 4096 + prefix]: code, 0 for none
    uint32_t slotOfCode[4096];          // where each code since the last Clear was stored
    int firstFree = 0;                  // codes firstFree .. dirtyEnd - 1 are filled
    int dirtyEnd = 0;

    void Forget() {
        for (int code = firstFree; code < dirtyEnd; ++code) child[slotOfCode[code]] = 0;
        dirtyEnd = firstFree;
    }
};

ChildTable& ThreadChildTable() {
    thread_local std::unique_ptr<ChildTable> table;
    if (!table) {
        auto fresh = std::unique_ptr<ChildTable>(new (std::nothrow) ChildTable);
        if (fresh) fresh->child.reset(new (std::nothrow) uint16_t[kChildSlots]());
        if (!fresh || !fresh->child) throw platform::EOutOfMemory("Out of memory");
        table = std::move(fresh);
    }
    return *table;
}

// Leaves the table zeroed however the frame ends.
struct ChildTableLease {
    ChildTable& table;
    ~ChildTableLease() { table.Forget(); }
};

// Code bytes gather here and go to the block writer in bulk. Each store
// writes eight bytes at out, hence the slack.
constexpr size_t kOutBytes = 8192;
constexpr size_t kOutSlack = 16;

}  // namespace

void TLZWEncoder::EncodeDirect() {
    ChildTable& table = ThreadChildTable();
    ChildTableLease lease{table};
    table.firstFree = table.dirtyEnd = FirstFreeCode;
    uint16_t* const child = table.child.get();
    uint32_t* const slotOfCode = table.slotOfCode;

    alignas(8) uint8_t buffer[kOutBytes + kOutSlack];
    uint8_t* out = buffer;
    uint8_t* const outFlushAt = buffer + kOutBytes;

    // The encoder's state, in registers for the whole frame.
    uint64_t bits = 0;
    uint32_t bitCount = 0;
    uint32_t width = uint32_t(StartCodeWidth);
    uint32_t next = uint32_t(FirstFreeCode);
    // On a miss with next at this value the width grows or the table is full.
    uint32_t bumpAt = 1u << width;
    const uint32_t limit = uint32_t(ColorLimit);
    const uint32_t clearCode = uint32_t(ClearCode), firstFree = uint32_t(FirstFreeCode);
    const uint32_t startWidth = uint32_t(StartCodeWidth);

    auto pack = [&](uint32_t code, uint32_t codeWidth) {
        bits |= uint64_t(code) << bitCount;
        bitCount += codeWidth;
        std::memcpy(out, &bits, 8);
        const uint32_t whole = bitCount >> 3;
        out += whole;
        bits >>= whole * 8;
        bitCount &= 7;
    };
    auto flush = [&] {
        table.dirtyEnd = int(next);  // the writer may throw
        BlockWriter->Write(buffer, out - buffer);
        out = buffer;
    };
    auto clear = [&] {
        pack(clearCode, width);
        table.dirtyEnd = int(next);
        table.Forget();
        width = startWidth;
        bumpAt = 1u << width;
        next = firstFree;
    };
    auto badPixel = [&] {
        flush();
        throw GIFException(sColorNotInTable);
    };

    pack(clearCode, width);  // EmitClear at the start width
    const uint8_t* first = PixelData;
    if (*first >= limit) badPixel();
    uint32_t current = *first;

    // One stretch of pixels that follow each other in GIF order.
    auto encode = [&](const uint8_t* p, const uint8_t* end) {
        for (; p != end; ++p) {
            const uint32_t pixel = *p;
            if (pixel >= limit) [[unlikely]]
                badPixel();
            const uint32_t slot = (pixel << 12) | current;
            const uint32_t found = child[slot];
            const bool miss = found == 0;
            pack(miss ? current : 0, miss ? width : 0);
            if (miss && next >= bumpAt) [[unlikely]] {
                if (next == kMaxCode) {
                    clear();
                    current = pixel;
                    if (out >= outFlushAt) flush();
                    continue;
                }
                ++width;  // next has passed 2^width - 1
                bumpAt = width == 12 ? kMaxCode : 1u << width;
            }
            child[slot] = uint16_t(miss ? next : found);
            slotOfCode[next] = slot;
            next += miss;
            current = miss ? pixel : found;
            if (out >= outFlushAt) [[unlikely]]
                flush();
        }
    };

    const size_t frameWidth = size_t(FrameWidth);
    if (!IsInterlaced) {
        encode(first + 1, first + frameWidth * size_t(FrameHeight));
    } else {
        static const int kStep[4] = {8, 8, 4, 2};
        static const int kStart[4] = {0, 4, 2, 1};
        encode(first + 1, first + frameWidth);
        for (int pass = 0; pass < 4; ++pass)
            for (int row = pass == 0 ? kStep[0] : kStart[pass]; row < FrameHeight; row += kStep[pass]) {
                const uint8_t* begin = PixelData + size_t(row) * frameWidth;
                encode(begin, begin + frameWidth);
            }
    }

    // The last string, then the state goes back for the End code.
    pack(current, width);
    if (next > (1u << width) - 1 && width < 12) ++width;
    flush();
    BitBuffer = uint32_t(bits);
    BitCount = int32_t(bitCount);
    CodeWidth = int32_t(width);
    WidthLimit = width == 12 ? 4096 : MaxCodeFor(int(width));
    NextCode = int16_t(next);
    CurrentCode = int16_t(current);
    ClearPending = false;
    table.dirtyEnd = int(next);
}

}  // namespace gif

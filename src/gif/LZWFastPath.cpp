// The LZW encoder's direct road. The codes are exactly those of the hashed
// string table: a string is in the dictionary or it is not, whichever
// structure is asked. Here the dictionary is a child table indexed by
// (pixel, prefix code), so each pixel costs one load; the hit-or-miss
// decision is folded into conditional moves instead of a branch, because on
// noisy pictures it is a coin toss; and the bits gather in a 64-bit word that
// is stored whole and advanced by the bytes it completed.
#include "gif/BitPacking.h"
#include "gif/GIFEncoder.h"

#include "platform/Allocate.h"
#include "platform/Exceptions.h"

#include <cstring>

namespace gif {

namespace {

constexpr int kMaxCode = 4095;  // never assigned; a Clear takes its place
constexpr size_t kChildSlots = size_t(256) * 4096;

// The child table and the list of its filled slots. It is kept all zero
// between frames: every slot filled is recorded by the code it got, and a
// Clear or the end of a frame zeroes just those, so a frame never pays for
// clearing two megabytes. Kept per thread, made on first use.
struct ChildTable {
    platform::ZeroedArray<uint16_t> child;  // [pixel * 4096 + prefix]: code, 0 for none
    uint32_t slotOfCode[4096];              // where each code since the last Clear was stored
    int firstFree = 0;                      // codes firstFree .. dirtyEnd - 1 are filled
    int dirtyEnd = 0;

    void Forget() {
        for (int code = firstFree; code < dirtyEnd; ++code) child[slotOfCode[code]] = 0;
        dirtyEnd = firstFree;
    }
};

// Leaves the table zeroed however the frame ends.
struct ChildTableLease {
    ChildTable& table;
    ~ChildTableLease() { table.Forget(); }
};

// Code bytes gather here and go to the block writer in bulk. Each store
// writes eight bytes at out, hence the slack.
constexpr size_t kOutBytes = 8192;
constexpr size_t kOutSlack = 16;

// The frame's state between two stretches of pixels. A stretch copies it
// into locals, so that the loop keeps it in registers, and back at its end.
struct Coder {
    uint64_t bits = 0;       // bits not yet completing a byte, lowest first
    uint32_t bitCount = 0;   // below 8 between codes
    uint32_t width = 0;      // of the next code
    uint32_t next = 0;       // the code the next new string gets
    uint32_t bumpAt = 0;     // on a miss with next at this value: wider codes, or a full table
    uint32_t current = 0;    // the code of the string matched so far
    uint8_t* out = nullptr;  // the next byte of buffer

    uint16_t* child = nullptr;
    uint32_t* slotOfCode = nullptr;
    uint32_t limit = 0, clearCode = 0, firstFree = 0, startWidth = 0;
    ChildTable* table = nullptr;
    TGIFWriter* writer = nullptr;
    alignas(8) uint8_t buffer[kOutBytes + kOutSlack];
};

// The child table and the coder's buffer, kept per thread from frame to
// frame, so that a frame neither clears nor faults in memory.
struct ThreadCoding {
    ChildTable table;
    Coder coder;
};

ThreadCoding& ThreadCodingMemory() {
    thread_local std::unique_ptr<ThreadCoding> memory;
    if (!memory) {
        auto fresh = platform::Allocate<ThreadCoding>();
        fresh->table.child = platform::AllocateZeroed<uint16_t>(kChildSlots);
        memory = std::move(fresh);
    }
    return *memory;
}

// Hands the whole bytes to the block writer; returns the buffer's start.
[[gnu::noinline]] uint8_t* Flush(Coder& c, uint8_t* out, uint32_t next) {
    c.table->dirtyEnd = int(next);  // the writer may throw
    c.writer->Write(c.buffer, out - c.buffer);
    return c.buffer;
}

[[noreturn, gnu::noinline]] void BadPixel(Coder& c, uint8_t* out, uint32_t next) {
    Flush(c, out, next);
    throw GIFException(sColorNotInTable);
}

// Pixels p .. end - 1, which follow each other in GIF order.
void EncodeStretch(Coder& c, const uint8_t* p, const uint8_t* const end) {
    uint64_t bits = c.bits;
    uint32_t bitCount = c.bitCount, width = c.width, next = c.next, bumpAt = c.bumpAt, current = c.current;
    uint8_t* out = c.out;
    uint16_t* const child = c.child;
    uint32_t* const slotOfCode = c.slotOfCode;
    const uint32_t limit = c.limit;
    const uint8_t* const flushAt = c.buffer + kOutBytes;
    for (; p != end; ++p) {
        const uint32_t pixel = *p;
        if (pixel >= limit) [[unlikely]]
            BadPixel(c, out, next);
        const uint32_t slot = (pixel << 12) | current;
        const uint32_t found = child[slot];
        const bool miss = found == 0;
        // A miss sends the string matched so far; a hit sends nothing.
        PackBits(bits, bitCount, out, miss ? current : 0, miss ? width : 0);
        if (miss && next >= bumpAt) [[unlikely]] {
            if (next == kMaxCode) {  // full: Clear instead of a new string
                PackBits(bits, bitCount, out, c.clearCode, width);
                c.table->dirtyEnd = int(next);
                c.table->Forget();
                width = c.startWidth;
                bumpAt = 1u << width;
                next = c.firstFree;
                current = pixel;
                if (out >= flushAt) out = Flush(c, out, next);
                continue;
            }
            ++width;  // next has passed 2^width - 1
            bumpAt = width == 12 ? kMaxCode : 1u << width;
        }
        child[slot] = uint16_t(miss ? next : found);
        slotOfCode[next] = slot;  // harmless on a hit: the next miss overwrites it
        next += miss;
        current = miss ? pixel : found;
        if (out >= flushAt) [[unlikely]]
            out = Flush(c, out, next);
    }
    c.bits = bits;
    c.bitCount = bitCount;
    c.width = width;
    c.next = next;
    c.bumpAt = bumpAt;
    c.current = current;
    c.out = out;
}

}  // namespace

void TLZWEncoder::EncodeDirect() {
    ThreadCoding& memory = ThreadCodingMemory();
    ChildTable& table = memory.table;
    ChildTableLease lease{table};
    table.firstFree = table.dirtyEnd = FirstFreeCode;

    Coder& c = memory.coder;
    c.bits = 0;
    c.bitCount = 0;
    c.current = 0;
    c.child = table.child.get();
    c.slotOfCode = table.slotOfCode;
    c.table = &table;
    c.writer = BlockWriter;
    c.limit = uint32_t(ColorLimit);
    c.clearCode = uint32_t(ClearCode);
    c.firstFree = c.next = uint32_t(FirstFreeCode);
    c.startWidth = c.width = uint32_t(StartCodeWidth);
    c.bumpAt = 1u << c.width;
    c.out = c.buffer;

    PackBits(c.bits, c.bitCount, c.out, c.clearCode, c.width);  // EmitClear at the start width
    const uint8_t* first = PixelData;
    if (*first >= c.limit) BadPixel(c, c.out, c.next);
    c.current = *first;

    const size_t frameWidth = size_t(FrameWidth);
    if (!IsInterlaced) {
        EncodeStretch(c, first + 1, first + frameWidth * size_t(FrameHeight));
    } else {
        static const int kStep[4] = {8, 8, 4, 2};
        static const int kStart[4] = {0, 4, 2, 1};
        EncodeStretch(c, first + 1, first + frameWidth);
        for (int pass = 0; pass < 4; ++pass)
            for (int row = pass == 0 ? kStep[0] : kStart[pass]; row < FrameHeight; row += kStep[pass]) {
                const uint8_t* begin = PixelData + size_t(row) * frameWidth;
                EncodeStretch(c, begin, begin + frameWidth);
            }
    }

    // The last string, then the state goes back for the End code.
    PackBits(c.bits, c.bitCount, c.out, c.current, c.width);
    if (c.width < 12 && c.next > (1u << c.width) - 1) ++c.width;
    Flush(c, c.out, c.next);
    table.dirtyEnd = int(c.next);
    BitBuffer = uint32_t(c.bits);
    BitCount = int32_t(c.bitCount);
    CodeWidth = int32_t(c.width);
    WidthLimit = c.width == 12 ? 4096 : MaxCodeFor(int(c.width));
    NextCode = int16_t(c.next);
    CurrentCode = int16_t(c.current);
    ClearPending = false;
}

}  // namespace gif

/*
 * Turns the pixels of a frame into GIF image data: the minimum code size, LZW codes cut into
 * sub-blocks, and a closing zero byte. EncodeFrame sets up the shared state and lets EncodePixels
 * walk the pixels. On the hook path codes go through EmitCode and PackCode into a bit buffer,
 * whose full bytes pass to a TGIFWriter and on to the target stream. The end code has to come
 * last, since it drains the bits still waiting before the writer is flushed.
 */
#include "gif/GIFEncoder.h"

#include "platform/Allocate.h"
#include "platform/Exceptions.h"
#include "platform/ScopeGuard.h"

#include <cstring>
#include <typeinfo>

namespace gif {

void PutByte(platform::TStream& stream, uint8_t value) { stream.WriteBuffer(&value, 1); }

// ---- block streams ------------------------------------------------------------------

int64_t TGIFStream::Read(void*, int64_t) { throw platform::Exception(sInvalidStream); }
int64_t TGIFStream::Write(const void*, int64_t) { throw platform::Exception(sInvalidStream); }
int64_t TGIFStream::Seek(int64_t, platform::TSeekOrigin) { throw platform::Exception(sInvalidStream); }

// With 600 bytes, no sub-block begun and memory lent, two blocks fill 512 bytes of the target and
// the other 90 data bytes wait in BlockBuffer for more data or Flush.
int64_t TGIFWriter::Write(const void* buffer, int64_t count) {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    int64_t left = count;
    // Whole sub-blocks go straight into the target's memory where it lends
    // it: one copy, and one call for them all.
    constexpr int64_t kData = kSubBlockData;
    if (const int64_t blocks = left / kData; blocks > 0)
        if (uint8_t* lent = WholeBlockSpace(blocks * (kData + 1))) {
            for (int64_t b = 0; b < blocks; ++b, lent += kData + 1, bytes += kData) {
                lent[0] = uint8_t(kData);
                std::memcpy(lent + 1, bytes, size_t(kData));
            }
            left -= blocks * kData;
        }
    while (left > 0) {
        const int64_t room = 256 - BlockFill;
        const int64_t n = left < room ? left : room;
        std::memcpy(BlockBuffer + BlockFill, bytes, size_t(n));
        HasPending = true;
        BlockFill += int32_t(n);
        bytes += n;
        left -= n;
        if (BlockFill == 256) EmitBlock();
    }
    return count;
}

void TGIFWriter::WriteWholeBlocks(const uint8_t* blocks, int64_t count) {
    if (HasPending) {
        // The pending bytes must go out first, so the length bytes are dropped and the data is cut
        // anew behind them.
        for (int64_t at = 0; at < count; at += 1 + blocks[at]) Write(blocks + at + 1, blocks[at]);
        return;
    }
    Target.WriteBuffer(blocks, count);
}

void TGIFWriter::EmitBlock() {
    if (BlockFill <= 0) return;
    BlockBuffer[0] = uint8_t(BlockFill - 1);
    const int32_t size = BlockFill;
    // Reset before the write, so that after a failure the Flush in EncodeFrame does not send the
    // same block again.
    BlockFill = 1;
    HasPending = false;
    Target.WriteBuffer(BlockBuffer, size);
}

// ---- string table -------------------------------------------------------------------

namespace {

// Doubling modulo 8009 visits at most 4004 slots before it comes round (2 has
// order 4004), while a table of minimum code size 2 can hold 4089 strings.
// Past that many probes the walk goes on linearly, which reaches every slot,
// so lookups always end; until then it is the plain doubling sequence.
constexpr int kDoublingProbes = 4005;

// A walk through the table from a home slot. NextSlot doubles the position modulo 8009: 3000 goes
// to 6000, then to 3991, while slot 0 goes to 8008.
struct Probe {
    int slot;
    int steps = 0;
    explicit Probe(int home) : slot(home) {}
    void Next() { slot = ++steps < kDoublingProbes ? NextSlot(slot) : (slot + 1) % kHashSlots; }
};

}  // namespace

THashTable::THashTable() {
    Slots = platform::AllocateArray<uint32_t>(kHashSlots);
    ClearSlots();
}

void THashTable::ClearSlots() { std::memset(Slots.get(), 0xFF, sizeof(uint32_t) * kHashSlots); }

// Expects a key that is not stored yet; a second copy would land further along the walk, where
// lookups stop short of it.
void THashTable::StoreCode(uint32_t key, int code) {
    Probe probe(HomeSlot(key));
    while (!IsFree(Slots[probe.slot])) probe.Next();
    StoreAt(probe.slot, key, code);
}

// Begins with Next because FindCode has already tested the home slot. The walk ends at a free
// slot, so at least one must remain.
int16_t THashTable::ProbeFrom(int home, uint32_t key, int& freeSlot) const {
    Probe probe(home);
    for (probe.Next(); !IsFree(Slots[probe.slot]); probe.Next())
        if ((Slots[probe.slot] >> 12) == key) return int16_t(Slots[probe.slot] & 0xFFF);
    freeSlot = probe.slot;
    return -1;
}

// ---- encoder base -------------------------------------------------------------------

void TGIFEncoder::EncodeFrame(platform::TStream& target, uint8_t bitsPerPixel, int32_t width, int32_t height,
                              bool interlaced, const uint8_t* pixels, int32_t colorLimit) {
    Target = &target;
    FrameWidth = width;
    FrameHeight = height;
    IsInterlaced = interlaced;
    PixelData = pixels;
    ColorLimit = colorLimit;
    // One-bit images use 2 as well: ClearCode is then 4, EndCode 5, the first free code 6, and
    // codes start 3 bits wide.
    MinCodeSize = bitsPerPixel < 2 ? 2 : bitsPerPixel;
    StartCodeWidth = MinCodeSize + 1;
    PutByte(target, MinCodeSize);
    CodeWidth = StartCodeWidth;
    WidthLimit = MaxCodeFor(CodeWidth);
    ClearCode = int16_t(1 << MinCodeSize);
    EndCode = int16_t(ClearCode + 1);
    FirstFreeCode = int16_t(ClearCode + 2);
    BitBuffer = 0;
    BitCount = 0;
    // NextPixel counts this down to the end of a row when interlaced, else to the end of the
    // frame.
    Countdown = interlaced ? FrameWidth : FrameWidth * FrameHeight;
    Row = 0;
    InterlacePass = 0;
    Cursor = PixelData;

    TGIFWriter writer(target);
    BlockWriter = &writer;
    try {
        if (PixelData != nullptr && FrameHeight > 0 && FrameWidth > 0) EncodePixels();
        EmitCode(EndCode);
    } catch (...) {
        // The codes packed so far still go out as a last sub-block.
        try {
            writer.Flush();
        } catch (...) {
        }
        BlockWriter = nullptr;
        // The first error reaches the caller, one raised by Flush is dropped, and no terminator is
        // written.
        throw;
    }
    // The terminator goes straight to the target, so the buffered sub-block has to be out before
    // it.
    writer.Flush();
    BlockWriter = nullptr;
    PutByte(target, 0);
}

// Packs codes from the low bit up. At 3 bits, codes 4, 1, 6 make 4 + 8 + 384 = 396 in 9 bits: byte
// 140 goes out and a single 1 bit stays. No more than 7 bits wait between calls, so a 12-bit code
// fits the buffer.
void TGIFEncoder::PackCode(int code) {
    if (BitCount > 0)
        BitBuffer = (uint32_t(code) << BitCount) | (BitBuffer & ((1u << BitCount) - 1));
    else
        BitBuffer = uint32_t(code);
    BitCount += CodeWidth;
    while (BitCount >= 8) {
        BlockWriter->WriteByte(uint8_t(BitBuffer));
        BitBuffer >>= 8;
        BitCount -= 8;
    }
    // Zeros fill up the last byte. BitCount may end below 0; EncodeFrame resets it for the next
    // frame.
    if (code == EndCode)
        while (BitCount > 0) {
            BlockWriter->WriteByte(uint8_t(BitBuffer));
            BitBuffer >>= 8;
            BitCount -= 8;
        }
}

void TGIFEncoder::EmitCode(int code) { PackCode(code); }

// For a height of 10 the interlaced rows come as 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
bool TGIFEncoder::NextRow() {
    if (!IsInterlaced) return false;
    static const int kStep[4] = {8, 8, 4, 2};
    static const int kStart[4] = {0, 4, 2, 1};
    Countdown = FrameWidth;
    Row += kStep[InterlacePass];
    // A loop, because a low frame can lack whole passes: with height 2 the walk skips rows 4 and 2
    // and lands on 1.
    while (Row >= FrameHeight) {
        if (++InterlacePass > 3) return false;
        Row = kStart[InterlacePass];
    }
    Cursor = PixelData + size_t(Row) * size_t(FrameWidth);
    return true;
}

// ---- LZW ----------------------------------------------------------------------------

void TLZWEncoder::EmitClear() {
    // Set first, so that EmitCode sends the clear code at the old width and then returns to the
    // starting width.
    ClearPending = true;
    EmitCode(ClearCode);
    Strings->ClearSlots();
    NextCode = FirstFreeCode;
}

void TLZWEncoder::EmitCode(int code) {
    PackCode(code);
    // Tested after packing, so a new width applies from the next code on. From 3 bits with limit
    // 7, it becomes 4 after a code sent while NextCode is 8.
    if (NextCode > WidthLimit || ClearPending) {
        if (ClearPending) {
            CodeWidth = StartCodeWidth;
            WidthLimit = MaxCodeFor(CodeWidth);
            ClearPending = false;
        } else {
            ++CodeWidth;
            WidthLimit = CodeWidth == 12 ? 4096 : MaxCodeFor(CodeWidth);
        }
    }
}

void TLZWEncoder::EncodePixels() {
    // A subclass may watch every code through the virtual hooks; only the
    // class itself can take the road that bypasses them.
    if (typeid(*this) == typeid(TLZWEncoder) && MinCodeSize <= 8)
        EncodeDirect();
    else
        EncodeThroughHooks();
}

// Extends the current string while the table knows it. With minimum code size 2, pixels 1, 1, 1
// give codes 4, 1, 6, and EncodeFrame adds the end code 5.
void TLZWEncoder::EncodeThroughHooks() {
    Strings = std::make_unique<THashTable>();
    // Frees the table on an exception too, such as a pixel outside the colour table.
    const platform::ScopeGuard free([this] { Strings.reset(); });
    EmitClear();
    CurrentCode = ReadPixel();
    while (NextPixel()) {
        const uint8_t p = ReadPixel();
        const uint32_t key = (uint32_t(CurrentCode) << 8) | p;
        // Holds only until the table changes, so nothing may be stored between the lookup and
        // StoreAt.
        int freeSlot = 0;
        const int16_t c = Strings->FindCode(key, freeSlot);
        if (c >= 0) {
            CurrentCode = c;
            continue;
        }
        EmitCode(CurrentCode);
        // The highest code stored is 4094, so keys end at 0xFFEFF and cannot be taken for the mark
        // of a free slot.
        if (NextCode < 4095) {
            Strings->StoreAt(freeSlot, key, NextCode);  // where StoreCode would put it
            ++NextCode;
        } else {
            EmitClear();
        }
        CurrentCode = p;
    }
    // The string being matched when the pixels run out has not been sent yet.
    EmitCode(CurrentCode);
}

}  // namespace gif

// Frame data encoders: the code packing, the GIF pixel order (sequential or
// interlaced), the LZW encoder with its string table, and the writer that
// cuts the code bytes into data sub-blocks of at most 255 bytes.
#pragma once

#include "gif/GIFTypes.h"
#include "platform/Streams.h"

#include <cstdint>
#include <memory>

namespace gif {

// One byte through the stream's buffer write: a byte not taken fails.
void PutByte(platform::TStream& stream, uint8_t value);

// A stream that only passes data on to Target; reading, writing and seeking
// fail unless a subclass says otherwise.
class TGIFStream : public platform::TStream {
public:
    explicit TGIFStream(platform::TStream& target) : Target(target) {}
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, platform::TSeekOrigin origin) override;

    platform::TStream& Target;  // not owned
    uint8_t BlockBuffer[256] = {};
    int32_t BlockFill = 1;
};

// Sub-block writer: byte 0 of the buffer is the length, 1..255 the data.
constexpr int64_t kSubBlockData = 255;  // the data of a whole sub-block
class TGIFWriter : public TGIFStream {
public:
    explicit TGIFWriter(platform::TStream& target) : TGIFStream(target) {}
    int64_t Write(const void* buffer, int64_t count) override;
    void WriteByte(uint8_t value) {
        HasPending = true;
        BlockBuffer[BlockFill++] = value;
        if (BlockFill == 256) EmitBlock();
    }
    // Sub-blocks laid out already (a length byte, then the data): the same
    // bytes as their data through Write, in one write to the target when
    // no sub-block is begun.
    void WriteWholeBlocks(const uint8_t* blocks, int64_t count);
    // The target's own memory for count bytes of whole sub-blocks, when it
    // lends any and no sub-block is begun; else nullptr.
    uint8_t* WholeBlockSpace(int64_t count) { return HasPending ? nullptr : Target.WriteSpace(count); }
    // Writes the last, partly filled sub-block, if any.
    void Flush() {
        if (HasPending) EmitBlock();
    }

    bool HasPending = false;

private:
    void EmitBlock();
};

// The string table: 8009 slots, key x 4096 + code, free when the upper 20
// bits are all ones.
constexpr int kHashSlots = 8009;

// (key XOR key >> 4) mod 8009. Keys have 20 bits, so the remainder comes
// from one multiplication by 2^33 / 8009 rounded up, exact for every 20-bit
// value, which keeps a division off the encoder's critical path.
inline int HomeSlot(uint32_t key) {
    const uint32_t h = (key ^ (key >> 4)) & 0xFFFFF;
    const uint32_t q = uint32_t((uint64_t(h) * 1072536u) >> 33);
    return int(h - q * uint32_t(kHashSlots));
}

inline int NextSlot(int slot) {
    const int step = slot == 0 ? 1 : kHashSlots - slot;
    slot -= step;
    if (slot < 0) slot += kHashSlots;
    return slot;
}

class THashTable {
public:
    THashTable();
    void ClearSlots();
    void StoreCode(uint32_t key, int code);
    int16_t FindCode(uint32_t key) const {
        int freeSlot;
        return FindCode(key, freeSlot);
    }
    // As FindCode; when the key is missing, freeSlot is where StoreCode
    // would put it (the first free slot of its probe sequence).
    int16_t FindCode(uint32_t key, int& freeSlot) const {
        // The home slot answers most lookups; the rest probe on.
        const int home = HomeSlot(key);
        const uint32_t slot = Slots[home];
        if ((slot >> 12) == key) return int16_t(slot & 0xFFF);
        if (IsFree(slot)) {
            freeSlot = home;
            return -1;
        }
        return ProbeFrom(home, key, freeSlot);
    }
    void StoreAt(int slot, uint32_t key, int code) { Slots[slot] = (key << 12) + uint32_t(code & 0xFFF); }

    std::unique_ptr<uint32_t[]> Slots;

    static bool IsFree(uint32_t slot) { return (slot >> 12) == 0xFFFFF; }

private:
    int16_t ProbeFrom(int home, uint32_t key, int& freeSlot) const;
};

class TGIFEncoder {
public:
    virtual ~TGIFEncoder() = default;

    // Writes the minimum code size, the data sub-blocks and the terminator.
    void EncodeFrame(platform::TStream& target, uint8_t bitsPerPixel, int32_t width, int32_t height, bool interlaced,
                     const uint8_t* pixels, int32_t colorLimit);

    static int16_t MaxCodeFor(int width) { return int16_t((1 << width) - 1); }

    int32_t ColorLimit = 0;
    uint8_t MinCodeSize = 0;
    platform::TStream* Target = nullptr;
    int32_t FrameWidth = 0, FrameHeight = 0;
    bool IsInterlaced = false;
    const uint8_t* PixelData = nullptr;
    TGIFWriter* BlockWriter = nullptr;  // lives during EncodeFrame only
    uint32_t BitBuffer = 0;
    int32_t BitCount = 0;
    bool ClearPending = false;
    int32_t CodeWidth = 0;
    int32_t StartCodeWidth = 0;
    int16_t WidthLimit = 0;
    int16_t ClearCode = 0;
    int16_t EndCode = 0;
    int16_t FirstFreeCode = 0;
    const uint8_t* Cursor = nullptr;
    int32_t Countdown = 0;
    int32_t Row = 0;
    int32_t InterlacePass = 0;

protected:
    virtual void EmitCode(int code);
    virtual void EmitClear() = 0;
    virtual void EncodePixels() = 0;

    void PackCode(int code);
    // The next pixel in GIF order; false after the last one.
    bool NextPixel() { return --Countdown >= 1 || NextRow(); }
    // A row has ended: the next row in interlaced order, or the end.
    bool NextRow();
    // Reads the pixel at Cursor and moves on; raises for a value outside the table.
    uint8_t ReadPixel() {
        const uint8_t p = *Cursor++;
        if (p >= ColorLimit) throw GIFException(sColorNotInTable);
        return p;
    }
};

class TLZWEncoder : public TGIFEncoder {
public:
    int16_t CurrentCode = 0;
    int16_t NextCode = 0;
    std::unique_ptr<THashTable> Strings;

protected:
    void EmitCode(int code) override;
    void EmitClear() override;
    void EncodePixels() override;

private:
    // Codes through the virtual hooks and the hashed string table, one call
    // per code: what a subclass that watches EmitCode or EmitClear gets.
    void EncodeThroughHooks();
    // The same codes from a direct child table, with the state in registers
    // and the bits packed 64 at a time (LZWFastPath.cpp).
    void EncodeDirect();
};

}  // namespace gif

// Octree colour quantizer: every pixel descends to a leaf of its own colour;
// while there are too many leaves the deepest, most recently made inner node
// absorbs its children. The leaves' average colours form the palette.
#pragma once

#include "platform/Graphics.h"

#include <array>
#include <cstdint>
#include <memory>

namespace gif {

class TDIBReader;

class TOctreeNode {
public:
    bool Leaf = false;
    int32_t PixelCount = 0;
    // 64-bit so that a leaf of any number of bright pixels cannot overflow.
    int64_t RedSum = 0, GreenSum = 0, BlueSum = 0;
    TOctreeNode* NextReducible = nullptr;
    // Owned; destroyed from child 7 down to child 0.
    std::array<std::unique_ptr<TOctreeNode>, 8> Children;
};

class TColorQuantizer {
public:
    TColorQuantizer(int maxColors, int colorBits);
    ~TColorQuantizer();
    TColorQuantizer(const TColorQuantizer&) = delete;
    TColorQuantizer& operator=(const TColorQuantizer&) = delete;

    void ScanImage(TDIBReader& reader);
    // Writes each leaf's average colour from table[index] on, in tree order.
    void CollectLeafColors(platform::TRGBQuad* table, int& index) const;

    void InsertColor(uint8_t red, uint8_t green, uint8_t blue);

private:
    // The node in the slot, made first if the slot is empty.
    TOctreeNode& Reach(std::unique_ptr<TOctreeNode>& slot, int level);
    void MergeDeepestNode();
    static void Collect(const TOctreeNode& node, platform::TRGBQuad* table, int& index);

    // A colour's path down to kShortcutLevel depends on its top bits alone,
    // and nodes are made far more often than they are merged away: so the
    // node a colour reaches at that level (or the leaf above it) is kept by
    // those bits, and the descent starts there. A merge above that level
    // frees nodes a shortcut may hold, and makes every shortcut stale.
    static constexpr int kShortcutLevel = 4;
    struct Shortcut {
        TOctreeNode* node = nullptr;
        int32_t level = 0;
        uint32_t epoch = 0;  // valid while the quantizer's epoch is the same
    };
    static size_t ShortcutOf(uint8_t red, uint8_t green, uint8_t blue) {
        constexpr int kShift = 8 - kShortcutLevel;
        return size_t(red >> kShift) << (2 * kShortcutLevel) | size_t(green >> kShift) << kShortcutLevel |
               size_t(blue >> kShift);
    }

    std::unique_ptr<TOctreeNode> tree_;
    int32_t leafCount_ = 0;
    std::array<TOctreeNode*, 8> reducible_{};
    int32_t maxColors_;
    int32_t colorBits_;
    uint32_t epoch_ = 1;
    std::unique_ptr<Shortcut[]> shortcuts_;
};

// A palette of count leaf colours (black after the last leaf).
platform::PalettePtr BuildOptimizedPalette(TDIBReader& reader, int count, int colorBits);
// 256 entries: the first 10 stock colours, 236 leaf colours, the last 10.
platform::PalettePtr BuildOptimizedPaletteWithSystemColors(TDIBReader& reader);

}  // namespace gif

/*
 * Picks a palette for a picture by growing an octree of its colours, one level for each colour
 * bit. Each pixel adds its colour to the sums of one leaf, and as soon as there are too many
 * leaves, the deepest inner nodes are folded into leaves. After the scan, the average of each leaf
 * becomes a palette entry. The per-level lists of inner nodes, the leaf count and the shortcut
 * table must stay in step with the tree.
 */
#include "gif/Octree.h"

#include "gif/DIB.h"

#include <algorithm>
#include <vector>

namespace gif {

// The shortcut table has 8 to the power kShortcutLevel slots, as many as the tree can have nodes
// at that level.
TColorQuantizer::TColorQuantizer(int maxColors, int colorBits)
    : maxColors_(maxColors),
      colorBits_(colorBits),
      shortcuts_(std::make_unique<Shortcut[]>(size_t(1) << (3 * kShortcutLevel))) {}

TColorQuantizer::~TColorQuantizer() = default;

// Takes rows of three bytes a pixel in blue, green, red order. Merging happens during the scan, so
// the order of the pixels can influence the result.
void TColorQuantizer::ScanImage(TDIBReader& reader) {
    const int width = reader.TargetBitmap.Width(), height = reader.TargetBitmap.Height();
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = reader.RowAddress(y);
        for (int x = 0; x < width; ++x) InsertColor(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    }
}

namespace {

// The child number is made of one bit from each colour, highest bit first. For red 200, green 100,
// blue 50, level 0 gives 4, level 1 gives 6 and level 2 gives 3.
int ChildOf(uint8_t red, uint8_t green, uint8_t blue, int level) {
    const int shift = 7 - level;
    return 4 * ((red >> shift) & 1) + 2 * ((green >> shift) & 1) + ((blue >> shift) & 1);
}

}  // namespace

// A new node is either a counted leaf at full depth or goes to the head of its level's list for
// later merging.
TOctreeNode& TColorQuantizer::Reach(std::unique_ptr<TOctreeNode>& slot, int level) {
    if (!slot) {
        slot = std::make_unique<TOctreeNode>();
        if (level == colorBits_) {
            slot->Leaf = true;
            ++leafCount_;
        } else {
            slot->NextReducible = reducible_[size_t(level)];
            reducible_[size_t(level)] = slot.get();
        }
    }
    return *slot;
}

void TColorQuantizer::InsertColor(uint8_t red, uint8_t green, uint8_t blue) {
    Shortcut& cut = shortcuts_[ShortcutOf(red, green, blue)];
    TOctreeNode* node;
    int level;
    // A shortcut from the current epoch skips the upper levels. Its node may have become a leaf
    // since, which the loop below checks before going deeper.
    if (cut.epoch == epoch_) {
        node = cut.node;
        level = cut.level;
    } else {
        node = &Reach(tree_, 0);
        for (level = 0; !node->Leaf && level < kShortcutLevel; ++level)
            node = &Reach(node->Children[size_t(ChildOf(red, green, blue, level))], level + 1);
        cut = Shortcut{node, level, epoch_};
    }
    for (; !node->Leaf; ++level) node = &Reach(node->Children[size_t(ChildOf(red, green, blue, level))], level + 1);
    ++node->PixelCount;
    node->RedSum += red;
    node->GreenSum += green;
    node->BlueSum += blue;
    while (leafCount_ > maxColors_) MergeDeepestNode();
}

void TColorQuantizer::MergeDeepestNode() {
    // The deepest level with inner nodes must go first: the children there are all leaves, so
    // their sums are complete and no list still points to them when they are freed.
    int level = colorBits_ - 1;
    while (level > 0 && reducible_[size_t(level)] == nullptr) --level;
    TOctreeNode* node = reducible_[size_t(level)];
    if (node == nullptr) return;
    reducible_[size_t(level)] = node->NextReducible;
    // Raising the epoch outdates the whole shortcut table at once, without clearing it.
    if (level < kShortcutLevel) ++epoch_;  // its children may be shortcuts
    int children = 0;
    for (auto& child : node->Children) {
        if (!child) continue;
        node->PixelCount += child->PixelCount;
        node->RedSum += child->RedSum;
        node->GreenSum += child->GreenSum;
        node->BlueSum += child->BlueSum;
        child.reset();
        ++children;
    }
    node->Leaf = true;
    // Three leaves folded into one lower the count by 2; a single child lowers it by 0, which is
    // why InsertColor merges in a loop.
    leafCount_ -= children - 1;
}

// Advances index by one for each leaf, so the table needs room for maxColors_ entries from there
// on. An empty tree changes nothing.
void TColorQuantizer::CollectLeafColors(platform::TRGBQuad* table, int& index) const {
    if (tree_) Collect(*tree_, table, index);
}

void TColorQuantizer::Collect(const TOctreeNode& node, platform::TRGBQuad* table, int& index) {
    if (node.Leaf) {
        platform::TRGBQuad& entry = table[index++];
        if (node.PixelCount > 0) {
            entry.rgbRed = uint8_t(node.RedSum / node.PixelCount);
            entry.rgbGreen = uint8_t(node.GreenSum / node.PixelCount);
            entry.rgbBlue = uint8_t(node.BlueSum / node.PixelCount);
        } else {
            entry = platform::TRGBQuad{};
        }
        return;
    }
    for (const auto& child : node.Children)
        if (child) Collect(*child, table, index);
}

namespace {

// The first count leaf colours of the reader's pixels; black after the last leaf.
std::vector<platform::TPaletteEntry> LeafColors(TDIBReader& reader, int count, int colorBits) {
    std::vector<platform::TRGBQuad> table(256);
    {
        TColorQuantizer quantizer(count, colorBits);
        quantizer.ScanImage(reader);
        int index = 0;
        quantizer.CollectLeafColors(table.data(), index);
    }
    std::vector<platform::TPaletteEntry> colors;
    for (int i = 0; i < count; ++i)
        colors.push_back(
            platform::TPaletteEntry{table[size_t(i)].rgbRed, table[size_t(i)].rgbGreen, table[size_t(i)].rgbBlue, 0});
    return colors;
}

platform::PalettePtr PaletteOf(std::vector<platform::TPaletteEntry> entries) {
    platform::TLogPalette log;
    log.palPalEntry = std::move(entries);
    return platform::PalettePtr(platform::CreatePalette(log));
}

}  // namespace

platform::PalettePtr BuildOptimizedPalette(TDIBReader& reader, int count, int colorBits) {
    // The lower bound matters because merging cannot go below one leaf; the upper one is the size
    // of the colour table.
    return PaletteOf(LeafColors(reader, std::clamp(count, 1, 256), colorBits));
}

platform::PalettePtr BuildOptimizedPaletteWithSystemColors(TDIBReader& reader) {
    platform::TPaletteEntry stock[20];
    platform::GetPaletteEntries(platform::GetStockObject(platform::DEFAULT_PALETTE), 0, 20, stock);
    std::vector<platform::TPaletteEntry> entries(stock, stock + 10);
    // Exactly 236 entries come back even for a picture with few colours, which keeps the second
    // ten stock colours at 246 to 255.
    const std::vector<platform::TPaletteEntry> leaves = LeafColors(reader, 236, 8);
    entries.insert(entries.end(), leaves.begin(), leaves.end());
    entries.insert(entries.end(), stock + 10, stock + 20);
    return PaletteOf(std::move(entries));
}

}  // namespace gif

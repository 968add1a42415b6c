/*
 * Tests the quantizer that reduces a picture's colours through an octree. PaletteOf sends a
 * one-row bitmap through the palette builders and reads the colours back in palette order, so the
 * tests can fix both which colours survive and where they stand. PlainOctree is a simple model of
 * the same tree: a colour walks down from the root, and leaves are merged until the maximum holds.
 * The last test feeds the same pixels to it and to TColorQuantizer and compares the results entry
 * by entry.
 */
#include "TestSupport.h"

#include "gif/DIB.h"
#include "gif/Octree.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using namespace gif;
using testing_support::Rgb;

namespace {

// One row holds the pixels in the order given. With system set, count is ignored. The first
// GetPaletteEntries call, given no buffer, only returns the number of entries, which sizes the
// vector for the second.
std::vector<ColorKey> PaletteOf(const std::vector<ColorKey>& pixels, int count, bool system = false) {
    auto bitmap = testing_support::MakeBitmap(int(pixels.size()), 1, platform::pf24bit,
                                              [&](int x, int) { return pixels[size_t(x)]; });
    TDIBReader reader(*bitmap, platform::pf24bit);
    const platform::PalettePtr palette =
        system ? BuildOptimizedPaletteWithSystemColors(reader) : BuildOptimizedPalette(reader, count, 8);
    std::vector<platform::TPaletteEntry> entries(platform::GetPaletteEntries(palette.get(), 0, 0, nullptr));
    platform::GetPaletteEntries(palette.get(), 0, unsigned(entries.size()), entries.data());
    std::vector<ColorKey> colors;
    for (auto e : entries) colors.push_back(Rgb(e.peRed, e.peGreen, e.peBlue));
    return colors;
}

}  // namespace

TEST(Octree, PrimariesComeOutInTreeOrder) {
    // A child's number adds 4 for a red bit, 2 for green and 1 for blue, so pure blue sits in
    // child 1, green in 2 and red in 4. The order of insertion has no effect on that.
    const ColorKey red = Rgb(255, 0, 0), green = Rgb(0, 255, 0), blue = Rgb(0, 0, 255);
    for (const auto& order : {std::vector<ColorKey>{red, green, blue}, std::vector<ColorKey>{blue, red, green, red}}) {
        const auto palette = PaletteOf(order, 4);
        ASSERT_EQ(palette.size(), 4u);
        EXPECT_EQ(palette[0], blue);
        EXPECT_EQ(palette[1], green);
        EXPECT_EQ(palette[2], red);
        EXPECT_EQ(palette[3], 0u) << "entries after the last leaf are black";
    }
    const auto bw = PaletteOf({Rgb(255, 255, 255), Rgb(0, 0, 0)}, 2);
    EXPECT_EQ(bw, (std::vector<ColorKey>{0, Rgb(255, 255, 255)}));
}

TEST(Octree, MergingWithRoomForTwo) {
    // The third colour makes three leaves where two are allowed. Black and (0, 0, 1) differ in the
    // lowest bit alone, so they share a parent and merge; the mean blue of 1 / 2 is cut to 0,
    // which gives black again.
    const auto palette = PaletteOf({Rgb(0, 0, 0), Rgb(255, 255, 255), Rgb(0, 0, 1)}, 2);
    EXPECT_EQ(palette, (std::vector<ColorKey>{Rgb(0, 0, 0), Rgb(255, 255, 255)}));
}

TEST(Octree, FewColoursAreKeptExactly) {
    std::vector<ColorKey> pixels;
    std::set<ColorKey> distinct;
    for (int i = 0; i < 300; ++i) {
        // Red and green depend on i modulo 64 and blue on i modulo 3, so 300 steps give 64 * 3 =
        // 192 distinct colours, which fit 256 entries without a merge.
        const ColorKey c = Rgb((i * 37) % 64 * 4, (i * 11) % 8 * 32, i % 3 * 100);
        pixels.push_back(c);
        distinct.insert(c);
    }
    ASSERT_LE(distinct.size(), 256u);
    const auto palette = PaletteOf(pixels, 256);
    const std::set<ColorKey> produced(palette.begin(), palette.begin() + long(distinct.size()));
    EXPECT_EQ(produced, distinct);
}

TEST(Octree, SystemColoursFrameTheLeafColours) {
    const auto palette = PaletteOf({Rgb(1, 2, 3), Rgb(200, 100, 50)}, 256, true);
    ASSERT_EQ(palette.size(), 256u);
    const auto& stock = platform::SystemColors20();
    // The 20 system colours take entries 0 to 9 and 246 to 255, which leaves 236 for the leaves,
    // starting at 10.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(palette[size_t(i)], Rgb(stock[size_t(i)].peRed, stock[size_t(i)].peGreen, stock[size_t(i)].peBlue));
        EXPECT_EQ(palette[size_t(246 + i)],
                  Rgb(stock[size_t(10 + i)].peRed, stock[size_t(10 + i)].peGreen, stock[size_t(10 + i)].peBlue));
    }
    EXPECT_EQ(palette[10], Rgb(1, 2, 3));
    EXPECT_EQ(palette[11], Rgb(200, 100, 50));
    EXPECT_EQ(palette[12], 0u);
}

TEST(Octree, LargeBrightLeafDoesNotOverflow) {
    // More pixels of 255 than a 32-bit sum could hold.
    TColorQuantizer quantizer(2, 8);
    // 8500000 * 255 is 2167500000, above the signed 32-bit maximum of 2147483647.
    for (int i = 0; i < 8500000; ++i) quantizer.InsertColor(255, 255, 255);
    quantizer.InsertColor(0, 0, 0);
    platform::TRGBQuad table[256] = {};
    int index = 0;
    quantizer.CollectLeafColors(table, index);
    ASSERT_EQ(index, 2);
    EXPECT_EQ(table[1].rgbRed, 255);
    EXPECT_EQ(table[1].rgbBlue, 255);
}

TEST(Octree, ReductionMethodsSevenAndEight) {
    auto source =
        testing_support::MakeBitmap(8, 8, platform::pfDevice, [](int x, int y) { return Rgb(x * 30, y * 30, 90); });
    gif::TGIFImage image;
    image.ReductionMethod = Optimized;
    image.PaletteBits = 3;
    image.Assign(source.get());
    const TGIFSubImage& frame = *image.Images().FrameAt(0);
    EXPECT_EQ(frame.LocalColors->EntryCount, 256) << "the DIB's table";
    // PaletteBits 3 limits the tree to 2^3 = 8 colours, though the table itself keeps 256 entries,
    // so no pixel may name an index of 8 or more.
    for (uint32_t i = 0; i < frame.PixelBytes; ++i) ASSERT_LT(frame.Pixels[i], 8);

    auto again = testing_support::MakeBitmap(8, 8, platform::pfDevice, [](int x, int) { return Rgb(0, x * 30, 0); });
    image.ReductionMethod = OptimizedWithSystemColors;
    image.Assign(again.get());
    const TGIFSubImage& withSystem = *image.Images().FrameAt(0);
    // Eight exact greens live between the system colours.
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(withSystem.LocalColors->ColorAt(withSystem.Pixels[size_t(x)]), Rgb(0, x * 30, 0)) << x;
}

namespace {

// The quantizer as the plain descent from the root, node by node, with the
// same merges: the tree the quantizer's shortcuts must leave unchanged.
class PlainOctree {
public:
    // Nodes are owned through the children pointers; the reducible_ lists and next only refer to
    // them. maxColors must be at least 1, since a root merged into a leaf leaves nothing more to
    // merge, and colorBits at most 8, as there are eight lists.
    PlainOctree(int maxColors, int colorBits) : maxColors_(maxColors), colorBits_(colorBits) {}

    void Insert(uint8_t r, uint8_t g, uint8_t b) {
        Insert(root_, r, g, b, 0);
        while (leaves_ > maxColors_) Merge();
    }
    std::vector<platform::TRGBQuad> Colors() const {
        std::vector<platform::TRGBQuad> colors;
        if (root_) Collect(*root_, colors);
        return colors;
    }

private:
    struct Node {
        bool leaf = false;
        int64_t count = 0, r = 0, g = 0, b = 0;
        Node* next = nullptr;
        std::unique_ptr<Node> children[8];
    };
    // Takes the slot itself so that a missing node can be created in place. After merges the
    // descent may end at a leaf above the full depth, and the colour is then added to that leaf's
    // sums.
    void Insert(std::unique_ptr<Node>& slot, uint8_t r, uint8_t g, uint8_t b, int level) {
        if (!slot) {
            slot = std::make_unique<Node>();
            if (level == colorBits_) {
                slot->leaf = true;
                ++leaves_;
            } else {
                slot->next = reducible_[level];
                reducible_[level] = slot.get();
            }
        }
        if (slot->leaf) {
            ++slot->count, slot->r += r, slot->g += g, slot->b += b;
            return;
        }
        const int shift = 7 - level;
        // Level 0 looks at the top bit, shift 7: (200, 100, 50) has only its red bit set there and
        // goes to child 4.
        Insert(slot->children[4 * ((r >> shift) & 1) + 2 * ((g >> shift) & 1) + ((b >> shift) & 1)], r, g, b,
               level + 1);
    }
    void Merge() {
        // Looks for the deepest level that has inner nodes. No inner node lies below it, so the
        // children are leaves, and freeing them leaves no list pointing at a dead node.
        int level = colorBits_ - 1;
        while (level > 0 && reducible_[level] == nullptr) --level;
        Node* node = reducible_[level];
        reducible_[level] = node->next;
        int children = 0;
        for (auto& child : node->children)
            if (child) {
                node->count += child->count, node->r += child->r, node->g += child->g, node->b += child->b;
                child.reset();
                ++children;
            }
        node->leaf = true;
        // Several leaves become one: three children lower the count by 2, a single child by 0,
        // which is why Insert has to repeat the merge in a loop.
        leaves_ -= children - 1;
    }
    static void Collect(const Node& node, std::vector<platform::TRGBQuad>& colors) {
        if (node.leaf) {
            colors.push_back(node.count == 0
                                 ? platform::TRGBQuad{}
                                 : platform::TRGBQuad{uint8_t(node.b / node.count), uint8_t(node.g / node.count),
                                                      uint8_t(node.r / node.count), 0});
            return;
        }
        for (const auto& child : node.children)
            if (child) Collect(*child, colors);
    }

    std::unique_ptr<Node> root_;
    Node* reducible_[8] = {};
    int leaves_ = 0, maxColors_, colorBits_;
};

}  // namespace

// Merges at every level, the shallow ones too, which make the kept
// shortcuts stale: the leaves, their order and their colours must be those
// of the plain descent, for every maximum and depth of the tree.
TEST(Octree, ShortcutsLeaveThePlainDescentsTree) {
    std::mt19937 random(11);
    const auto noisy = [&](int n) {  // shading and noise: merges keep coming
        std::vector<ColorKey> pixels;
        for (int i = 0; i < n; ++i)
            pixels.push_back(
                Rgb((i / 7 + int(random() % 9)) % 256, (i / 31 + int(random() % 5)) % 256, int(random() % 256)));
        return pixels;
    };
    const auto everywhere = [&](int n) {  // colours from all over the cube: merges near the root
        std::vector<ColorKey> pixels;
        for (int i = 0; i < n; ++i)
            pixels.push_back(Rgb(int(random() % 256), int(random() % 256), int(random() % 256)));
        return pixels;
    };
    const auto runs = [&](int n) {  // few colours, repeated
        std::vector<ColorKey> pixels;
        for (int i = 0; i < n; ++i) pixels.push_back(Rgb(i / 500 % 3 * 120, 255, i / 1700 % 2 * 255));
        return pixels;
    };
    const std::vector<std::vector<ColorKey>> inputs = {noisy(60000), everywhere(30000), runs(10000)};
    // One colour bit gives at most 8 leaves, so maxima of 8 and more cause no merge there, while a
    // maximum of 1 forces merges up to the root once two colours differ in a top bit.
    for (size_t input = 0; input < inputs.size(); ++input)
        for (int colorBits : {8, 5, 4, 3, 1})
            for (int maxColors : {1, 2, 3, 8, 17, 236, 256}) {
                SCOPED_TRACE("input " + std::to_string(input) + ", colour bits " + std::to_string(colorBits) +
                             ", at most " + std::to_string(maxColors));
                TColorQuantizer quantizer(maxColors, colorBits);
                PlainOctree plain(maxColors, colorBits);
                for (ColorKey c : inputs[input]) {
                    const uint8_t r = uint8_t(c), g = uint8_t(c >> 8), b = uint8_t(c >> 16);
                    quantizer.InsertColor(r, g, b);
                    plain.Insert(r, g, b);
                }
                std::vector<platform::TRGBQuad> table(256);
                int count = 0;
                quantizer.CollectLeafColors(table.data(), count);
                const std::vector<platform::TRGBQuad> expected = plain.Colors();
                ASSERT_EQ(size_t(count), expected.size());
                for (size_t i = 0; i < expected.size(); ++i)
                    ASSERT_EQ(std::tie(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue),
                              std::tie(expected[i].rgbRed, expected[i].rgbGreen, expected[i].rgbBlue))
                        << i;
            }
}

// Error diffusion ditherers. Each adds to a pixel the error that earlier
// pixels passed to it, maps the adjusted colour, and hands the new error on
// by a fixed kernel of integer weights, mirrored in right-to-left rows. One
// engine does the work for every kernel; a kernel is a table of taps.
#pragma once

#include "gif/ColorReduction.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace gif {

// One weight of a kernel: Row 0 is the row being walked, 1 the next row
// down; Dx counts columns in the direction of travel (+1 is the next pixel).
struct TDiffusionTap {
    int Row, Dx, Weight;
};

template <size_t N>
struct TDiffusionKernel {
    int32_t Divisor;
    std::array<TDiffusionTap, N> Taps;

    // Rows of errors kept per channel, and guard cells on each side of a row
    // for the taps that fall outside the image.
    constexpr int Rows() const {
        int rows = 1;
        for (const TDiffusionTap& t : Taps) rows = std::max(rows, t.Row + 1);
        return rows;
    }
    constexpr int Guard() const {
        int guard = 0;
        for (const TDiffusionTap& t : Taps) guard = std::max(guard, t.Dx < 0 ? -t.Dx : t.Dx);
        return guard;
    }
    constexpr int Weights() const {
        int sum = 0;
        for (const TDiffusionTap& t : Taps) sum += t.Weight;
        return sum;
    }
};

// clang-format off
inline constexpr TDiffusionKernel<4> kFloydSteinberg{16, {{
    {0, 1, 7},
    {1, -1, 3}, {1, 0, 5}, {1, 1, 1}}}};
inline constexpr TDiffusionKernel<12> kStucki{42, {{
    {0, 1, 8}, {0, 2, 4},
    {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2},
    {2, -2, 1}, {2, -1, 2}, {2, 0, 4}, {2, 1, 2}, {2, 2, 1}}}};
inline constexpr TDiffusionKernel<10> kSierra{32, {{
    {0, 1, 5}, {0, 2, 3},
    {1, -2, 2}, {1, -1, 4}, {1, 0, 5}, {1, 1, 4}, {1, 2, 2},
    {2, -1, 2}, {2, 0, 3}, {2, 1, 2}}}};
inline constexpr TDiffusionKernel<12> kJarvisJudiceNinke{48, {{
    {0, 1, 7}, {0, 2, 5},
    {1, -2, 3}, {1, -1, 5}, {1, 0, 7}, {1, 1, 5}, {1, 2, 3},
    {2, -2, 1}, {2, -1, 3}, {2, 0, 5}, {2, 1, 3}, {2, 2, 1}}}};
inline constexpr TDiffusionKernel<12> kStevensonArce{200, {{
    {0, 2, 32},
    {1, -3, 12}, {1, -1, 26}, {1, 1, 30}, {1, 3, 16},
    {2, -2, 12}, {2, 0, 26}, {2, 2, 12},
    {3, -3, 5}, {3, -1, 12}, {3, 1, 12}, {3, 3, 5}}}};
inline constexpr TDiffusionKernel<7> kBurkes{32, {{
    {0, 1, 8}, {0, 2, 4},
    {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2}}}};
// clang-format on

// Error rows of one ditherer: Rows rows of cells, three channels (red,
// green, blue) side by side per column, with guard cells at both ends that
// take contributions and are never read. A cell holds the undivided sum of
// weight x error given to that pixel and channel.
class TErrorRows {
public:
    TErrorRows(int width, int rows, int guard);
    // The red cell of column 0 of a row; green and blue follow it.
    int32_t* Row(int row) { return rows_[size_t(row)]; }
    // Zeroes row 0 (guards included) and makes it the last row.
    void Rotate();

private:
    size_t stride_;
    int guard_;
    std::vector<int32_t> cells_;
    std::vector<int32_t*> rows_;
};

// The error diffusion engine for one kernel. Per channel: the adjusted value
// v = component + (E + D div 2) div D, truncated toward zero and clamped to
// 0..255, is mapped through the lookup, and e = v - the chosen component goes
// to the taps. The division happens once, when a pixel reads its sum.
template <const auto& Kernel>
class TErrorDiffusionDitherer : public TDitherEngine {
public:
    TErrorDiffusionDitherer(int width, TColorLookup& lookup)
        : TDitherEngine(width, lookup), rows_(width, Kernel.Rows(), Kernel.Guard()) {
        static_assert(Kernel.Weights() == Kernel.Divisor, "a kernel's weights sum to its divisor");
    }

    uint8_t DitherPixel(Rgb8 color, Rgb8& chosen) override {
        const uint8_t index = Diffuse(Lookup, color, chosen, Column, Direction);
        AdvanceColumn();
        return index;
    }

    // The same sums as DitherPixel, held in registers while the row is
    // walked: the current row's share ahead of the pixel, and for each row
    // below a window of the columns the kernel still reaches, added into
    // the cell once the walk has left that column behind.
    void DitherRow(const uint8_t* source, uint8_t* destination) override {
        WithLookup([&](auto& lookup) {
            WithDirection([&](auto direction) { WalkRow<decltype(direction)::value>(lookup, source, destination); });
        });
    }

    void NextRow() override {
        rows_.Rotate();
        TDitherEngine::NextRow();
    }

private:
    static constexpr int kRows = Kernel.Rows(), kGuard = Kernel.Guard(), kSpan = 2 * kGuard + 1;
    // kWeights[row][guard + dx]: the kernel as a dense table, 0 where it has no tap.
    static constexpr auto kWeights = [] {
        std::array<std::array<int32_t, kSpan>, kRows> weights{};
        for (const TDiffusionTap& t : Kernel.Taps) weights[size_t(t.Row)][size_t(kGuard + t.Dx)] = t.Weight;
        return weights;
    }();
    static_assert(
        [] {
            for (const TDiffusionTap& t : Kernel.Taps)
                if (t.Row == 0 && t.Dx <= 0) return false;
            return true;
        }(),
        "the current row's taps lie ahead of the pixel");

    template <int d, typename Lookup>
    void WalkRow(Lookup& lookup, const uint8_t* source, uint8_t* destination) {
        constexpr int32_t divisor = Kernel.Divisor, half = Kernel.Divisor / 2;
        const int width = Width;
        int column = Column;
        if (column < 0 || column >= width) return;
        // Locals, so that the byte stores to the destination (which may
        // alias anything) force no reloads.
        int32_t* rows[kRows];
        for (int r = 0; r < kRows; ++r) rows[r] = rows_.Row(r);
        // ahead[c][k]: this row's sum for column + k d; below[r][c][j]: row
        // r's sum for column + (j - guard) d.
        int32_t ahead[3][kGuard] = {};
        int32_t below[kRows][3][2 * kGuard] = {};
        for (; column >= 0 && column < width; column += d) {
            const Rgb8 color = SourcePixel(source, column);
            const int32_t* sum = rows[0] + 3 * column;
            const int32_t adjusted[3] = {color.Red + (sum[0] + ahead[0][0] + half) / divisor,
                                         color.Green + (sum[1] + ahead[1][0] + half) / divisor,
                                         color.Blue + (sum[2] + ahead[2][0] + half) / divisor};
            uint8_t index;
            int32_t e[3];
            if constexpr (requires { Lookup::ComponentOf(0); }) {
                // Clamping and mapping in one table look-up per component.
                const auto r = Lookup::ComponentOf(adjusted[0]), g = Lookup::ComponentOf(adjusted[1]),
                           b = Lookup::ComponentOf(adjusted[2]);
                index = Lookup::IndexOf(r, g, b);
                e[0] = r.error, e[1] = g.error, e[2] = b.error;
            } else {
                const int32_t v[3] = {std::clamp(adjusted[0], 0, 255), std::clamp(adjusted[1], 0, 255),
                                      std::clamp(adjusted[2], 0, 255)};
                Rgb8 chosen;
                index = lookup.Map(Rgb8{uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2])}, chosen);
                e[0] = v[0] - chosen.Red, e[1] = v[1] - chosen.Green, e[2] = v[2] - chosen.Blue;
            }
#pragma GCC unroll 8
            for (int c = 0; c < 3; ++c) {
#pragma GCC unroll 8
                for (int k = 0; k + 1 < kGuard; ++k)
                    ahead[c][k] = ahead[c][k + 1] + kWeights[0][size_t(kGuard + k + 1)] * e[c];
                ahead[c][kGuard - 1] = kWeights[0][size_t(2 * kGuard)] * e[c];
            }
#pragma GCC unroll 8
            for (int r = 1; r < kRows; ++r) {
                int32_t* done = rows[r] + 3 * (column - kGuard * d);
#pragma GCC unroll 8
                for (int c = 0; c < 3; ++c) {
                    done[c] += below[r][c][0] + kWeights[size_t(r)][0] * e[c];
#pragma GCC unroll 8
                    for (int j = 0; j + 1 < 2 * kGuard; ++j)
                        below[r][c][j] = below[r][c][j + 1] + kWeights[size_t(r)][size_t(j + 1)] * e[c];
                    below[r][c][2 * kGuard - 1] = kWeights[size_t(r)][size_t(2 * kGuard)] * e[c];
                }
            }
            destination[column] = index;
        }
        // What the rows below still wait for: the columns from the one the
        // walk left last, through the guard cells past the end.
        for (int r = 1; r < kRows; ++r)
            for (int j = 0; j < 2 * kGuard; ++j) {
                int32_t* cell = rows[r] + 3 * (column + (j - kGuard) * d);
                for (int c = 0; c < 3; ++c) cell[c] += below[r][c][j];
            }
        Column = column;
    }

    template <typename Lookup>
    inline uint8_t Diffuse(Lookup& lookup, Rgb8 color, Rgb8& chosen, int column, int d) {
        constexpr int32_t divisor = Kernel.Divisor, half = Kernel.Divisor / 2;
        const int32_t* sum = rows_.Row(0) + 3 * column;
        const int32_t v[3] = {std::clamp(color.Red + (sum[0] + half) / divisor, 0, 255),
                              std::clamp(color.Green + (sum[1] + half) / divisor, 0, 255),
                              std::clamp(color.Blue + (sum[2] + half) / divisor, 0, 255)};
        const uint8_t index = lookup.Map(Rgb8{uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2])}, chosen);
        const int32_t e[3] = {v[0] - chosen.Red, v[1] - chosen.Green, v[2] - chosen.Blue};
        Spread(e, column, d, std::make_index_sequence<Kernel.Taps.size()>{});
        return index;
    }

    template <size_t... I>
    inline void Spread(const int32_t (&e)[3], int column, int d, std::index_sequence<I...>) {
        (SpreadTap<Kernel.Taps[I]>(e, column, d), ...);
    }

    template <TDiffusionTap Tap>
    inline void SpreadTap(const int32_t (&e)[3], int column, int d) {
        int32_t* cell = rows_.Row(Tap.Row) + 3 * (column + Tap.Dx * d);
        cell[0] += Tap.Weight * e[0];
        cell[1] += Tap.Weight * e[1];
        cell[2] += Tap.Weight * e[2];
    }

    TErrorRows rows_;
};

class TFloydSteinbergDitherer : public TErrorDiffusionDitherer<kFloydSteinberg> {
public:
    using TErrorDiffusionDitherer::TErrorDiffusionDitherer;
};

// Kernels five columns wide and three rows deep.
template <const auto& Kernel>
class T5by3Ditherer : public TErrorDiffusionDitherer<Kernel> {
    static_assert(Kernel.Rows() == 3 && Kernel.Guard() == 2);

public:
    using TErrorDiffusionDitherer<Kernel>::TErrorDiffusionDitherer;
};

class TStuckiDitherer : public T5by3Ditherer<kStucki> {
public:
    using T5by3Ditherer::T5by3Ditherer;
};

class TSierraDitherer : public T5by3Ditherer<kSierra> {
public:
    using T5by3Ditherer::T5by3Ditherer;
};

class TJaJuNiDitherer : public T5by3Ditherer<kJarvisJudiceNinke> {
public:
    using T5by3Ditherer::T5by3Ditherer;
};

class TSteveArcheDitherer : public TErrorDiffusionDitherer<kStevensonArce> {
public:
    using TErrorDiffusionDitherer::TErrorDiffusionDitherer;
};

class TBurkesDitherer : public TErrorDiffusionDitherer<kBurkes> {
public:
    using TErrorDiffusionDitherer::TErrorDiffusionDitherer;
};

}  // namespace gif

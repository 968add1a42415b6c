#include "gif/Ditherers.h"

#include "platform/Exceptions.h"

#include <algorithm>
#include <new>

namespace gif {

TErrorRows::TErrorRows(int width, int rows, int guard) : guard_(guard), position_(guard) {
    try {
        for (auto& channel : cells_) channel.assign(size_t(rows), std::vector<int32_t>(size_t(width + 2 * guard), 0));
    } catch (const std::bad_alloc&) {
        throw platform::EOutOfMemory("Out of memory");
    }
}

void TErrorRows::Rotate() {
    for (auto& channel : cells_) {
        std::fill(channel.front().begin(), channel.front().end(), 0);
        std::rotate(channel.begin(), channel.begin() + 1, channel.end());
    }
}

namespace {

uint8_t EnginePixel(TDitherEngine& engine, uint8_t r, uint8_t g, uint8_t b, uint8_t& outR, uint8_t& outG,
                    uint8_t& outB) {
    return engine.TDitherEngine::DitherPixel(r, g, b, outR, outG, outB);
}

// The common rule for the multi-row kernels: E is row 0's cell; the sum is
// divided once, rounded by half the divisor and truncated toward zero.
template <typename Spread>
uint8_t DiffusePixel(TDitherEngine& engine, TErrorRows& rows, int divisor, uint8_t red, uint8_t green,
                     uint8_t blue, uint8_t& outRed, uint8_t& outGreen, uint8_t& outBlue, Spread spread) {
    const int32_t sums[3] = {*rows.At(0, 0), *rows.At(1, 0), *rows.At(2, 0)};
    const uint8_t in[3] = {red, green, blue};
    uint8_t out[3];
    int errors[3];
    const int direction = engine.Direction;
    int v[3];
    for (int c = 0; c < 3; ++c) v[c] = std::clamp(in[c] + (sums[c] + divisor / 2) / divisor, 0, 255);
    const uint8_t index = EnginePixel(engine, uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2]), out[0], out[1], out[2]);
    for (int c = 0; c < 3; ++c) {
        errors[c] = v[c] - out[c];
        spread(c, errors[c]);
    }
    outRed = out[0];
    outGreen = out[1];
    outBlue = out[2];
    rows.Step(direction);
    return index;
}

}  // namespace

// ---- Floyd-Steinberg ----------------------------------------------------------------

TFloydSteinbergDitherer::TFloydSteinbergDitherer(int width, TColorLookup& lookup)
    : TDitherEngine(width, lookup), rows_(width, 1, 1) {}

uint8_t TFloydSteinbergDitherer::DitherPixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed,
                                             uint8_t& outGreen, uint8_t& outBlue) {
    const int d = Direction;
    const uint8_t in[3] = {red, green, blue};
    int v[3];
    for (int c = 0; c < 3; ++c) {
        const int32_t sum = *rows_.At(c, 0) + carried_[size_t(c)];
        v[c] = std::clamp(in[c] + (sum + 8) / 16, 0, 255);
    }
    uint8_t out[3];
    const uint8_t index = TDitherEngine::DitherPixel(uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2]), out[0], out[1], out[2]);
    for (int c = 0; c < 3; ++c) {
        const int32_t e = v[c] - out[c];
        rows_.At(c, 0)[-d] = belowBehind_[size_t(c)] + 3 * e;
        belowBehind_[size_t(c)] = below_[size_t(c)] + 5 * e;
        below_[size_t(c)] = e;
        carried_[size_t(c)] = 7 * e;
    }
    outRed = out[0];
    outGreen = out[1];
    outBlue = out[2];
    rows_.Step(d);
    return index;
}

void TFloydSteinbergDitherer::NextRow() {
    // The walk has stepped one cell past the last column; put its pending sum there.
    for (int c = 0; c < 3; ++c) rows_.At(c, 0)[-Direction] = belowBehind_[size_t(c)];
    carried_.fill(0);
    below_.fill(0);
    belowBehind_.fill(0);
    TDitherEngine::NextRow();
    rows_.MoveTo(Column);
}

// ---- 5 x 3 kernels ------------------------------------------------------------------

T5by3Ditherer::T5by3Ditherer(int width, TColorLookup& lookup)
    : TDitherEngine(width, lookup), rows_(width, 3, 2), Direction2(2 * Direction) {}

uint8_t T5by3Ditherer::DitherPixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                                   uint8_t& outBlue) {
    return DiffusePixel(*this, rows_, Divisor, red, green, blue, outRed, outGreen, outBlue, [this](int c, int e) {
        Distribute(rows_.At(c, 0), rows_.At(c, 1), rows_.At(c, 2), e);
    });
}

void T5by3Ditherer::NextRow() {
    rows_.Rotate();
    TDitherEngine::NextRow();
    Direction2 = 2 * Direction;
    rows_.MoveTo(Column);
}

void TStuckiDitherer::Distribute(int32_t* r0, int32_t* r1, int32_t* r2, int e) {
    if (e == 0) return;
    const int d = Direction, d2 = Direction2;
    r0[d] += 8 * e, r0[d2] += 4 * e;
    r1[-d2] += 2 * e, r1[-d] += 4 * e, r1[0] += 8 * e, r1[d] += 4 * e, r1[d2] += 2 * e;
    r2[-d2] += 1 * e, r2[-d] += 2 * e, r2[0] += 4 * e, r2[d] += 2 * e, r2[d2] += 1 * e;
}

void TSierraDitherer::Distribute(int32_t* r0, int32_t* r1, int32_t* r2, int e) {
    if (e == 0) return;
    const int d = Direction, d2 = Direction2;
    r0[d] += 5 * e, r0[d2] += 3 * e;
    r1[-d2] += 2 * e, r1[-d] += 4 * e, r1[0] += 5 * e, r1[d] += 4 * e, r1[d2] += 2 * e;
    r2[-d] += 2 * e, r2[0] += 3 * e, r2[d] += 2 * e;
}

void TJaJuNiDitherer::Distribute(int32_t* r0, int32_t* r1, int32_t* r2, int e) {
    if (e == 0) return;
    const int d = Direction, d2 = Direction2;
    r0[d] += 7 * e, r0[d2] += 5 * e;
    r1[-d2] += 3 * e, r1[-d] += 5 * e, r1[0] += 7 * e, r1[d] += 5 * e, r1[d2] += 3 * e;
    r2[-d2] += 1 * e, r2[-d] += 3 * e, r2[0] += 5 * e, r2[d] += 3 * e, r2[d2] += 1 * e;
}

// ---- Stevenson-Arce -----------------------------------------------------------------

TSteveArcheDitherer::TSteveArcheDitherer(int width, TColorLookup& lookup)
    : TDitherEngine(width, lookup), rows_(width, 4, 3), Direction2(2 * Direction), Direction3(3 * Direction) {}

uint8_t TSteveArcheDitherer::DitherPixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed,
                                         uint8_t& outGreen, uint8_t& outBlue) {
    return DiffusePixel(*this, rows_, 200, red, green, blue, outRed, outGreen, outBlue, [this](int c, int e) {
        Distribute(rows_.At(c, 0), rows_.At(c, 1), rows_.At(c, 2), rows_.At(c, 3), e);
    });
}

void TSteveArcheDitherer::Distribute(int32_t* r0, int32_t* r1, int32_t* r2, int32_t* r3, int e) {
    if (e == 0) return;
    const int d = Direction, d2 = Direction2, d3 = Direction3;
    r0[d2] += 32 * e;
    r1[-d3] += 12 * e, r1[-d] += 26 * e, r1[d] += 30 * e, r1[d3] += 16 * e;
    r2[-d2] += 12 * e, r2[0] += 26 * e, r2[d2] += 12 * e;
    r3[-d3] += 5 * e, r3[-d] += 12 * e, r3[d] += 12 * e, r3[d3] += 5 * e;
}

void TSteveArcheDitherer::NextRow() {
    rows_.Rotate();
    TDitherEngine::NextRow();
    Direction2 = 2 * Direction;
    Direction3 = 3 * Direction;
    rows_.MoveTo(Column);
}

// ---- Burkes -------------------------------------------------------------------------

TBurkesDitherer::TBurkesDitherer(int width, TColorLookup& lookup)
    : TDitherEngine(width, lookup), rows_(width, 2, 2), Direction2(2 * Direction) {}

uint8_t TBurkesDitherer::DitherPixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                                     uint8_t& outBlue) {
    return DiffusePixel(*this, rows_, 32, red, green, blue, outRed, outGreen, outBlue,
                        [this](int c, int e) { Distribute(rows_.At(c, 0), rows_.At(c, 1), e); });
}

void TBurkesDitherer::Distribute(int32_t* r0, int32_t* r1, int e) {
    if (e == 0) return;
    const int d = Direction, d2 = Direction2;
    r0[d] += 8 * e, r0[d2] += 4 * e;
    r1[-d2] += 2 * e, r1[-d] += 4 * e, r1[0] += 8 * e, r1[d] += 4 * e, r1[d2] += 2 * e;
}

void TBurkesDitherer::NextRow() {
    rows_.Rotate();
    TDitherEngine::NextRow();
    Direction2 = 2 * Direction;
    rows_.MoveTo(Column);
}

}  // namespace gif

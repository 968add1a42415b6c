// Error diffusion ditherers. Each adds to a pixel the error that earlier
// pixels passed to it, maps the adjusted colour, and hands the new error on
// by a fixed kernel of integer weights, mirrored in right-to-left rows.
#pragma once

#include "gif/ColorReduction.h"

#include <array>
#include <cstdint>
#include <vector>

namespace gif {

// Error rows of one ditherer: per channel, rows of undivided error sums with
// guard cells at both ends that take contributions and are never read.
class TErrorRows {
public:
    TErrorRows(int width, int rows, int guard);
    int32_t* At(int channel, int row) { return cells_[size_t(channel)][size_t(row)].data() + position_; }
    // Zeroes row 0 and makes it the last row; row 1 becomes row 0.
    void Rotate();
    void MoveTo(int column) { position_ = column + guard_; }
    void Step(int direction) { position_ += direction; }

private:
    std::array<std::vector<std::vector<int32_t>>, 3> cells_;
    int guard_;
    int position_;
};

class TFloydSteinbergDitherer : public TDitherEngine {
public:
    TFloydSteinbergDitherer(int width, TColorLookup& lookup);
    uint8_t DitherPixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                        uint8_t& outBlue) override;
    void NextRow() override;

private:
    TErrorRows rows_;
    std::array<int32_t, 3> carried_{}, below_{}, belowBehind_{};
};

// Kernels five columns wide and three rows deep.
class T5by3Ditherer : public TDitherEngine {
public:
    T5by3Ditherer(int width, TColorLookup& lookup);
    uint8_t DitherPixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                        uint8_t& outBlue) override;
    void NextRow() override;

protected:
    // Adds weight x error around the three row positions; nothing for 0.
    virtual void Distribute(int32_t* row0, int32_t* row1, int32_t* row2, int error) = 0;

    TErrorRows rows_;
    int32_t Direction2;
    int32_t Divisor = 1;
};

class TStuckiDitherer : public T5by3Ditherer {
public:
    TStuckiDitherer(int width, TColorLookup& lookup) : T5by3Ditherer(width, lookup) { Divisor = 42; }

protected:
    void Distribute(int32_t* row0, int32_t* row1, int32_t* row2, int error) override;
};

class TSierraDitherer : public T5by3Ditherer {
public:
    TSierraDitherer(int width, TColorLookup& lookup) : T5by3Ditherer(width, lookup) { Divisor = 32; }

protected:
    void Distribute(int32_t* row0, int32_t* row1, int32_t* row2, int error) override;
};

class TJaJuNiDitherer : public T5by3Ditherer {
public:
    TJaJuNiDitherer(int width, TColorLookup& lookup) : T5by3Ditherer(width, lookup) { Divisor = 48; }

protected:
    void Distribute(int32_t* row0, int32_t* row1, int32_t* row2, int error) override;
};

class TSteveArcheDitherer : public TDitherEngine {
public:
    TSteveArcheDitherer(int width, TColorLookup& lookup);
    uint8_t DitherPixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                        uint8_t& outBlue) override;
    void NextRow() override;

private:
    void Distribute(int32_t* row0, int32_t* row1, int32_t* row2, int32_t* row3, int error);
    TErrorRows rows_;
    int32_t Direction2, Direction3;
};

class TBurkesDitherer : public TDitherEngine {
public:
    TBurkesDitherer(int width, TColorLookup& lookup);
    uint8_t DitherPixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                        uint8_t& outBlue) override;
    void NextRow() override;

private:
    void Distribute(int32_t* row0, int32_t* row1, int error);
    TErrorRows rows_;
    int32_t Direction2;
};

}  // namespace gif

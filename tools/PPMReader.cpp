/*
 * Turns the bytes of a binary PPM into bitmap rows of four bytes a pixel. LoadPPM takes width,
 * height and maxval from a PPMHeader, whose position only moves forward, so the three Number calls
 * must come before RasterStart. The caller has already matched the "P6" mark.
 */
#include "PPMReader.h"

#include "gif/GIFImage.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace tools {

namespace {

class PPMHeader {
public:
    explicit PPMHeader(const std::vector<uint8_t>& data) : data_(data) {}

    // The header's next number; values past 65535 read as 65536.
    long Number() {
        SkipSpaceAndComments();
        std::size_t digits = 0;
        long value = 0;
        while (at_ < data_.size() && std::isdigit(data_[at_])) {
            // Capping at each digit keeps the sum from overflowing however many digits come: 70000
            // goes 7, 70, 700, 7000, 65536.
            value = std::min(value * 10 + (data_[at_++] - '0'), 65536L);
            ++digits;
        }
        if (digits == 0) throw platform::EInvalidGraphic("PPM header is not valid");
        return value;
    }

    // The single white-space byte before the raster; returns where it starts.
    std::size_t RasterStart() {
        // In "255#x" Number stops at the "#"; the line end after the comment then serves as the
        // white-space byte.
        if (at_ < data_.size() && data_[at_] == '#') SkipComment();
        if (at_ >= data_.size() || !std::isspace(data_[at_]))
            throw platform::EInvalidGraphic("PPM header is not valid");
        // Just one byte is passed over, since the first sample may itself be 10 or 32.
        return at_ + 1;
    }

private:
    void SkipComment() {
        while (at_ < data_.size() && data_[at_] != '\n' && data_[at_] != '\r') ++at_;
    }
    void SkipSpaceAndComments() {
        while (at_ < data_.size() && (std::isspace(data_[at_]) || data_[at_] == '#')) {
            if (data_[at_] == '#')
                SkipComment();
            else
                ++at_;
        }
    }

    const std::vector<uint8_t>& data_;
    std::size_t at_ = 2;  // after "P6"
};

}  // namespace

void LoadPPM(const std::vector<uint8_t>& data, platform::TBitmap& bitmap) {
    PPMHeader header(data);
    const long width = header.Number(), height = header.Number(), maxval = header.Number();
    const std::size_t at = header.RasterStart();
    if (maxval != 255) throw platform::EInvalidGraphic("Only PPM files with 8 bits per sample are supported");
    if (width < 1 || height < 1 || !platform::BitmapSizeFits(width, height))
        throw platform::EInvalidGraphic(std::string("PPM size out of range (") + platform::sBitmapLimits + ")");
    if (data.size() < at + std::size_t(width) * std::size_t(height) * 3)
        throw platform::EInvalidGraphic("PPM file is truncated");
    // The checks come first, so a file refused above leaves the bitmap untouched.
    bitmap.SetPixelFormat(platform::pfDevice);
    bitmap.SetSize(int(width), int(height));
    const uint8_t* p = data.data() + at;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x, p += 3) {
            // Red and blue swap places: samples 10 20 30 become 30 20 10 0.
            row[4 * x] = p[2];
            row[4 * x + 1] = p[1];
            row[4 * x + 2] = p[0];
            row[4 * x + 3] = 0;
        }
    }
}

}  // namespace tools

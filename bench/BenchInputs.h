// The benchmark inputs, made from fixed seeds so that every run and every
// machine measures the same pixels: a text page, a synthetic photo (smooth
// shading, edges and sensor noise) at 1920 x 1080 and 4096 x 4096, and
// random 8-bit and 1-bit frames. Frames are palette indices; the photo also
// exists as 32-bit rows (blue, green, red, unused) for the reductions.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace bench {

struct Frame {
    std::string name;
    int width, height, colors;
    std::vector<uint8_t> pixels;  // one index per pixel, row-major
};

struct Picture {
    int width, height;
    std::vector<uint8_t> bgrx;  // four bytes per pixel, rows without padding
};

// Glyph-like strokes on white, in the cube's indices: 215 white, 0 black, 86 grey.
inline Frame TextPage() {
    const int width = 240, height = 320;
    Frame f{"text 240x320", width, height, 216, std::vector<uint8_t>(size_t(width) * height, 215)};
    std::mt19937 random(5);
    for (int line = 4; line + 14 < height; line += 19)
        for (int x = 6; x < width - 6; ++x) {
            if (random() % 7 == 0) x += 4;  // word gap
            for (int y = line; y < line + 13; ++y)
                if (random() % 3 == 0) f.pixels[size_t(y) * width + size_t(x)] = (random() % 5 == 0) ? 86 : 0;
        }
    return f;
}

inline uint8_t Clamp(double v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

inline Picture Photo(int width, int height) {
    Picture p{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
    std::mt19937 random(17);
    std::uniform_int_distribution<int> noise(-9, 9);
    const double sx = 1920.0 / width, sy = 1080.0 / height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double u = x * sx, v = y * sy;
            // Sky, hills and a bright disc, then noise.
            const bool hill = v > 600 + 120 * std::sin(u / 210.0) + 40 * std::sin(u / 37.0);
            const double d = std::hypot(u - 1400, v - 260);
            double r, g, b;
            if (d < 110) {
                r = 250, g = 235 - d / 3, b = 160;
            } else if (hill) {
                r = 60 + 40 * std::sin(u / 90.0 + v / 70.0), g = 120 + 50 * std::cos(u / 130.0) - (v - 600) / 8,
                b = 50 + 20 * std::sin(v / 25.0);
            } else {
                r = 90 + v / 8, g = 140 + v / 10, b = 230 - v / 20 + 15 * std::sin(u / 300.0);
            }
            uint8_t* px = &p.bgrx[(size_t(y) * width + size_t(x)) * 4];
            px[0] = Clamp(b + noise(random));
            px[1] = Clamp(g + noise(random));
            px[2] = Clamp(r + noise(random));
            px[3] = 0;
        }
    return p;
}

// The photo mapped to the 216 cube without dithering, as the program would.
inline Frame CubeFrame(const std::string& name, const Picture& p) {
    Frame f{name, p.width, p.height, 216, std::vector<uint8_t>(size_t(p.width) * p.height)};
    for (size_t i = 0; i < f.pixels.size(); ++i) {
        const uint8_t* px = &p.bgrx[i * 4];
        f.pixels[i] = uint8_t(36 * ((px[2] + 3) / 51) + 6 * ((px[1] + 3) / 51) + (px[0] + 3) / 51);
    }
    return f;
}

inline Frame RandomFrame(const std::string& name, int width, int height, int colors) {
    Frame f{name, width, height, colors, std::vector<uint8_t>(size_t(width) * height)};
    std::mt19937 random(9);
    for (auto& p : f.pixels) p = uint8_t(random() % uint32_t(colors));
    return f;
}

// The five frames the encoders are measured on, in table order.
inline const char* const kFrameNames[] = {"text 240x320", "photo 1920x1080", "random 8-bit 1024x1024",
                                          "random 1-bit 1024x1024", "photo 4096x4096"};
constexpr int kFrameCount = 5;

inline Frame MakeFrame(int i) {
    switch (i) {
        case 0: return TextPage();
        case 1: return CubeFrame(kFrameNames[1], Photo(1920, 1080));
        case 2: return RandomFrame(kFrameNames[2], 1024, 1024, 256);
        case 3: return RandomFrame(kFrameNames[3], 1024, 1024, 2);
        default: return CubeFrame(kFrameNames[4], Photo(4096, 4096));
    }
}

inline std::vector<Frame> EncoderFrames() {
    std::vector<Frame> frames;
    for (int i = 0; i < kFrameCount; ++i) frames.push_back(MakeFrame(i));
    return frames;
}

}  // namespace bench

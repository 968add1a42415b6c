// Writes the benchmark inputs into a folder: the pictures of BenchInputs.h
// as BMP files (24-bit for the text page and the photos, 8-bit with a palette
// for the random frames) and book.txt, about 1 MB of word-wrapped prose made
// from a fixed seed. Usage: make_bench_inputs FOLDER
#include "BenchInputs.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// rows(y, row) fills one row, top row first; the file stores bottom-up.
template <class Rows>
void WriteBMP(const std::string& path, int width, int height, int bits, const std::vector<uint32_t>& palette,
              Rows rows) {
    const uint32_t stride = (uint32_t(width) * uint32_t(bits) + 31) / 32 * 4;
    const uint32_t offset = 14 + 40 + 4 * uint32_t(palette.size());
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    Put32(out, offset + stride * uint32_t(height));
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, 40);
    Put32(out, uint32_t(width));
    Put32(out, uint32_t(height));
    Put16(out, 1);
    Put16(out, uint16_t(bits));
    Put32(out, 0);
    Put32(out, stride * uint32_t(height));
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, uint32_t(palette.size()));
    Put32(out, 0);
    for (uint32_t bgr : palette) Put32(out, bgr);
    std::vector<uint8_t> row(stride);
    std::vector<std::vector<uint8_t>> all(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        std::fill(row.begin(), row.end(), 0);
        rows(y, row.data());
        all[size_t(height - 1 - y)] = row;
    }
    for (const auto& r : all) out.insert(out.end(), r.begin(), r.end());
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    if (!file) throw std::runtime_error("cannot write " + path);
}

void WritePhoto(const std::string& path, const bench::Picture& p) {
    WriteBMP(path, p.width, p.height, 24, {}, [&](int y, uint8_t* row) {
        const uint8_t* src = &p.bgrx[size_t(y) * size_t(p.width) * 4];
        for (int x = 0; x < p.width; ++x)
            for (int c = 0; c < 3; ++c) row[3 * x + c] = src[4 * x + c];
    });
}

uint32_t CubeColour(int index) {
    const uint32_t r = 51u * uint32_t(index / 36), g = 51u * uint32_t(index / 6 % 6), b = 51u * uint32_t(index % 6);
    return (r << 16) | (g << 8) | b;
}

void WriteIndexed(const std::string& path, const bench::Frame& f) {
    std::vector<uint32_t> palette;
    for (int i = 0; i < f.colors; ++i) palette.push_back(uint32_t(i) * 0x010101u);
    WriteBMP(path, f.width, f.height, 8, palette,
             [&](int y, uint8_t* row) { std::copy_n(&f.pixels[size_t(y) * size_t(f.width)], f.width, row); });
}

void WriteText(const std::string& path, const bench::Frame& f) {
    WriteBMP(path, f.width, f.height, 24, {}, [&](int y, uint8_t* row) {
        for (int x = 0; x < f.width; ++x) {
            const uint32_t c = CubeColour(f.pixels[size_t(y) * size_t(f.width) + size_t(x)]);
            row[3 * x] = uint8_t(c), row[3 * x + 1] = uint8_t(c >> 8), row[3 * x + 2] = uint8_t(c >> 16);
        }
    });
}

// Prose-like words from a fixed seed: lengths and a small alphabet weighted
// like English, sentences and paragraphs.
void WriteBook(const std::string& path, size_t bytes) {
    static const char* kWords[] = {
        "the",     "of",      "and",        "a",        "to",         "in",          "is",       "was",     "that",
        "he",      "she",     "it",         "with",     "for",        "as",          "his",      "her",     "on",
        "be",      "at",      "by",         "had",      "not",        "river",       "morning",  "window",  "letter",
        "garden",  "silence", "remembered", "carriage", "evening",    "mountain",    "answered", "quietly", "between",
        "thought", "nothing", "through",    "against",  "afterwards", "conversation"};
    std::mt19937 random(23);
    std::string text;
    int inSentence = 0, inParagraph = 0;
    while (text.size() < bytes) {
        std::string word = kWords[random() % (sizeof kWords / sizeof *kWords)];
        if (inSentence == 0) word[0] = char(word[0] - 'a' + 'A');
        text += word;
        if (++inSentence > 6 + int(random() % 14)) {
            text += ".";
            inSentence = 0;
            if (++inParagraph > 3 + int(random() % 6)) {
                text += "\n\n";
                inParagraph = 0;
                continue;
            }
        } else if (random() % 9 == 0) {
            text += ",";
        }
        text += " ";
    }
    std::ofstream file(path, std::ios::binary);
    file << text << "\n";
    if (!file) throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_bench_inputs FOLDER\n");
        return 2;
    }
    const std::string dir = argv[1];
    try {
        const std::vector<bench::Frame> frames = bench::EncoderFrames();
        WriteText(dir + "/text.bmp", frames[0]);
        WritePhoto(dir + "/photo1920.bmp", bench::Photo(1920, 1080));
        WriteIndexed(dir + "/random8.bmp", frames[2]);
        WriteIndexed(dir + "/random1.bmp", frames[3]);
        WritePhoto(dir + "/photo4096.bmp", bench::Photo(4096, 4096));
        WriteBook(dir + "/book.txt", 1 << 20);
        WriteBook(dir + "/book-quarter.txt", 1 << 18);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_bench_inputs: %s\n", e.what());
        return 1;
    }
    return 0;
}

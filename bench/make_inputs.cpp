// Writes the benchmark inputs into a folder: the pictures of BenchInputs.h
// as BMP files (24-bit for the text page and the photos, 8-bit with a palette
// for the random frames) and book.txt, 1 MB of varied prose made from a
// fixed seed (book-quarter.txt a quarter of it, book-20mb.txt twenty times).
// Usage: make_bench_inputs FOLDER
#include "BenchInputs.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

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

// Prose from a fixed seed with a large vocabulary: some 6,000 words made of
// English-like syllables, drawn with Zipf-like frequencies (a few short
// words very often, most words rarely), sentences of 3 to 40 words with
// commas, semicolons, quotations and questions, and paragraphs of one line
// to a dozen sentences, some of them dialogue.
std::vector<std::string> Vocabulary(std::mt19937& random) {
    static const char* kOnsets[] = {"",   "b",  "c",  "d",  "f",  "g",  "h",  "j",  "k",  "l",  "m",  "n",
                                    "p",  "r",  "s",  "t",  "v",  "w",  "y",  "br", "ch", "cl", "cr", "dr",
                                    "fl", "gr", "pl", "pr", "sh", "sl", "st", "th", "tr", "wh"};
    static const char* kVowels[] = {"a", "e", "i", "o", "u", "ea", "ou", "ai", "ie", "oo", "y"};
    static const char* kCodas[] = {"", "", "n", "r", "s", "t", "l", "nd", "st", "ck", "ng", "rt", "ll", "m", "sh"};
    static const char* kCommon[] = {"the", "of",   "and", "a",    "to",  "in",  "is",   "was", "that",
                                    "he",  "she",  "it",  "with", "for", "as",  "his",  "her", "on",
                                    "be",  "at",   "by",  "had",  "not", "but", "they", "you", "I",
                                    "we",  "from", "or",  "have", "one", "all", "were", "said"};
    std::vector<std::string> words(std::begin(kCommon), std::end(kCommon));
    auto pick = [&](auto& list) { return std::string(list[random() % (sizeof list / sizeof *list)]); };
    while (words.size() < 6000) {
        std::string word;
        // One syllable half the time, two or three otherwise: some five letters a word.
        const unsigned r = random() % 10;
        const int syllables = r < 5 ? 1 : r < 8 ? 2 : 3;
        for (int i = 0; i < syllables; ++i)
            word += pick(kOnsets) + pick(kVowels) + (i + 1 == syllables || random() % 3 == 0 ? pick(kCodas) : "");
        if (random() % 7 == 0) word += random() % 2 ? "ing" : "ed";
        words.push_back(word);
    }
    return words;
}

void WriteBook(const std::string& path, size_t bytes) {
    std::mt19937 random(23);
    const std::vector<std::string> words = Vocabulary(random);
    // Zipf-like: the rank of a word is about n^u for u uniform in [0, 1).
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto word = [&] {
        const double rank = std::pow(double(words.size()), unit(random)) - 1;
        return words[std::min(words.size() - 1, size_t(rank))];
    };
    std::string text;
    text.reserve(bytes + 1024);
    while (text.size() < bytes) {
        const bool dialogue = random() % 5 == 0;
        const int sentences = dialogue ? 1 + int(random() % 2) : 1 + int(random() % 12);
        if (dialogue) text += "\u201c";
        for (int s = 0; s < sentences; ++s) {
            const int length = 3 + int(random() % 38);
            for (int w = 0; w < length; ++w) {
                std::string next = word();
                if (w == 0) next[0] = char(std::toupper(static_cast<unsigned char>(next[0])));
                text += next;
                if (w + 1 < length) {
                    const unsigned r = random() % 40;
                    text += r < 3 ? ", " : r == 3 ? "; " : r == 4 ? " \u2014 " : " ";
                }
            }
            const unsigned end = random() % 10;
            text += end == 0 ? "?" : end == 1 ? "!" : ".";
            if (s + 1 < sentences) text += " ";
        }
        if (dialogue) text += "\u201d said " + word() + ".";
        text += random() % 3 == 0 ? "\n\n" : "\n";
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
        WriteBook(dir + "/book-20mb.txt", 20 << 20);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_bench_inputs: %s\n", e.what());
        return 1;
    }
    return 0;
}

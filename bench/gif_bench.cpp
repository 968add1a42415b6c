// Encoding speed and output size of the Pagelux GIF encoders against giflib's
// encoder, on the same pixel indices and colour table, measured in one run.
#include "gif/ColorReduction.h"
#include "gif/GIFImage.h"

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

struct Frame {
    int width, height, colors;
    std::vector<uint8_t> pixels;
};

// A page of text: white with rows of dark glyph-like strokes, as a capture
// of the editor reduced to the cube gives.
Frame TextPage(int width, int height) {
    Frame f{width, height, 256, std::vector<uint8_t>(size_t(width) * size_t(height), 215)};
    std::mt19937 random(5);
    for (int line = 4; line + 14 < height; line += 19)
        for (int x = 6; x < width - 6; ++x) {
            if (random() % 7 == 0) x += 4;  // word gap
            for (int y = line; y < line + 13; ++y)
                if (random() % 3 == 0) f.pixels[size_t(y) * size_t(width) + size_t(x)] = (random() % 5 == 0) ? 86 : 0;
        }
    return f;
}

// A real page the program wrote (the README's first sample page).
Frame RealPage() {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(PAGELUX_SAMPLE_PAGE, &error);
    if (gif == nullptr || DGifSlurp(gif) != GIF_OK) return TextPage(240, 320);
    const SavedImage& image = gif->SavedImages[0];
    Frame f{image.ImageDesc.Width, image.ImageDesc.Height, 256,
            std::vector<uint8_t>(image.RasterBits, image.RasterBits + image.ImageDesc.Width * image.ImageDesc.Height)};
    DGifCloseFile(gif, &error);
    return f;
}

Frame RandomFrame(int width, int height, int colors) {
    Frame f{width, height, colors, std::vector<uint8_t>(size_t(width) * size_t(height))};
    std::mt19937 random(9);
    for (auto& p : f.pixels) p = uint8_t(random() % uint32_t(colors));
    return f;
}

Frame FlatFrame(int width, int height) { return Frame{width, height, 256, std::vector<uint8_t>(size_t(width) * size_t(height), 215)}; }

std::unique_ptr<gif::TGIFImage> ImageOf(const Frame& f, gif::TGIFEncoderKind encoder) {
    auto image = std::make_unique<gif::TGIFImage>();
    auto frame = std::make_unique<gif::TGIFSubImage>(image.get());
    frame->Place(0, 0, f.width, f.height);
    for (int i = 0; i < f.colors; ++i) frame->LocalColors->AppendColor(gif::ColorKey(i * 0x010101));
    std::memcpy(frame->Pixels.get(), f.pixels.data(), f.pixels.size());
    image->AddFrame(std::move(frame));
    image->EncoderKind = encoder;
    return image;
}

void Ours(benchmark::State& state, const Frame& f, gif::TGIFEncoderKind encoder) {
    auto image = ImageOf(f, encoder);
    size_t bytes = 0;
    for (auto _ : state) {
        platform::TMemoryStream stream;
        image->SaveToStream(stream);
        bytes = stream.Bytes().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["file_bytes"] = double(bytes);
    state.SetItemsProcessed(int64_t(state.iterations()) * f.width * f.height);
}

int WriteMemory(GifFileType* file, const GifByteType* data, int count) {
    auto* out = static_cast<std::vector<uint8_t>*>(file->UserData);
    out->insert(out->end(), data, data + count);
    return count;
}

void Giflib(benchmark::State& state, const Frame& f) {
    std::vector<GifColorType> colors(256);
    for (int i = 0; i < 256; ++i) colors[size_t(i)] = GifColorType{uint8_t(i), uint8_t(i), uint8_t(i)};
    size_t bytes = 0;
    for (auto _ : state) {
        std::vector<uint8_t> out;
        int error = 0;
        GifFileType* gif = EGifOpen(&out, WriteMemory, &error);
        ColorMapObject* map = GifMakeMapObject(1 << GifBitSize(f.colors), colors.data());
        EGifPutScreenDesc(gif, f.width, f.height, 8, 0, nullptr);
        EGifPutImageDesc(gif, 0, 0, f.width, f.height, false, map);
        for (int y = 0; y < f.height; ++y)
            EGifPutLine(gif, const_cast<GifPixelType*>(f.pixels.data()) + size_t(y) * size_t(f.width), f.width);
        EGifCloseFile(gif, &error);
        GifFreeMapObject(map);
        bytes = out.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["file_bytes"] = double(bytes);
    state.SetItemsProcessed(int64_t(state.iterations()) * f.width * f.height);
}

// The whole road of one page: a 32-bit capture reduced to the cube, imported
// and written.
void PageRoad(benchmark::State& state) {
    const Frame text = TextPage(240, 320);
    platform::TBitmap capture;
    capture.SetSize(240, 320);
    for (auto _ : state) {
        state.PauseTiming();
        capture.SetPixelFormat(platform::pfDevice);
        for (int y = 0; y < 320; ++y) {
            uint8_t* row = capture.ScanLine(y);
            for (int x = 0; x < 240; ++x) {
                const uint8_t level = text.pixels[size_t(y) * 240 + size_t(x)] == 215 ? 255 : 20;
                row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = level;
            }
        }
        state.ResumeTiming();
        gif::TGIFImage image;
        image.Assign(&capture);
        platform::TMemoryStream stream;
        image.SaveToStream(stream);
        benchmark::DoNotOptimize(stream.Bytes().data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 240 * 320);
}

// A photo for the ditherers: the BMP named by PAGELUX_BENCH_PHOTO (so that a
// rival can be timed on the same pixels), else 4096 x 4096 smooth gradients
// with noise, which keeps the error rows busy.
std::unique_ptr<platform::TBitmap> Photo() {
    auto photo = std::make_unique<platform::TBitmap>();
    if (const char* path = std::getenv("PAGELUX_BENCH_PHOTO")) {
        photo->LoadFromFile(path);
        return photo;
    }
    photo->SetPixelFormat(platform::pf24bit);
    photo->SetSize(4096, 4096);
    std::mt19937 random(11);
    for (int y = 0; y < 4096; ++y) {
        uint8_t* row = photo->ScanLine(y);
        for (int x = 0; x < 4096; ++x) {
            const int noise = int(random() % 41) - 20;
            row[3 * x] = uint8_t(std::clamp(x / 16 + noise, 0, 255));
            row[3 * x + 1] = uint8_t(std::clamp(y / 16 - noise, 0, 255));
            row[3 * x + 2] = uint8_t(std::clamp((x + y) / 32 + noise / 2, 0, 255));
        }
    }
    return photo;
}

// Floyd-Steinberg to the 216-colour cube.
void DitherPhoto(benchmark::State& state) {
    auto photo = Photo();
    for (auto _ : state) {
        auto result = gif::ReduceToPalette(*photo, gif::ColorCube216, gif::DitherFloydSteinberg, 8, nullptr);
        benchmark::DoNotOptimize(result->ScanLine(0));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * photo->Width() * photo->Height());
}

const Frame kText = TextPage(240, 320);
const Frame kReal = RealPage();
const Frame kRandom = RandomFrame(640, 480, 256);
const Frame kFlat = FlatFrame(240, 320);

}  // namespace

BENCHMARK_CAPTURE(Ours, RealPage_LZW, kReal, gif::EncodeLZW);
BENCHMARK_CAPTURE(Ours, RealPage_RLE, kReal, gif::EncodeRLE);
BENCHMARK_CAPTURE(Giflib, RealPage, kReal);
BENCHMARK_CAPTURE(Ours, TextPage_LZW, kText, gif::EncodeLZW);
BENCHMARK_CAPTURE(Ours, TextPage_RLE, kText, gif::EncodeRLE);
BENCHMARK_CAPTURE(Giflib, TextPage, kText);
BENCHMARK_CAPTURE(Ours, Random640_LZW, kRandom, gif::EncodeLZW);
BENCHMARK_CAPTURE(Giflib, Random640, kRandom);
BENCHMARK_CAPTURE(Ours, FlatPage_LZW, kFlat, gif::EncodeLZW);
BENCHMARK_CAPTURE(Ours, FlatPage_RLE, kFlat, gif::EncodeRLE);
BENCHMARK_CAPTURE(Giflib, FlatPage, kFlat);
BENCHMARK(PageRoad);
BENCHMARK(DitherPhoto)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

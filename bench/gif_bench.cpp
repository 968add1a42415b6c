// In-process speed of the Pagelux GIF encoders and reductions, each next to
// its peer on the same input: giflib's EGifPutLine for the encoders, memcpy
// of the same bytes as the ceiling. ./bench.sh runs this with interleaved
// repetitions and turns the medians into ratios; names are "group/input/who".
#include "BenchInputs.h"
#include "gif/ColorReduction.h"
#include "gif/GIFColorMap.h"
#include "gif/GIFImage.h"
#include "gif/RLEEncoder.h"

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using bench::Frame;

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

size_t GiflibEncode(const Frame& f);

// The frame saved back to back; with giflibBetween, giflib encodes the same
// frame between two of ours (not timed): what a program does between its
// frames, whose allocations take and give back memory ours used last time.
void Ours(benchmark::State& state, const Frame* f, gif::TGIFEncoderKind encoder, bool giflibBetween = false) {
    auto image = ImageOf(*f, encoder);
    size_t bytes = 0;
    for (auto _ : state) {
        if (giflibBetween) {
            state.PauseTiming();
            benchmark::DoNotOptimize(GiflibEncode(*f));
            state.ResumeTiming();
        }
        platform::TMemoryStream stream;
        image->SaveToStream(stream);
        bytes = stream.Bytes().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["file_bytes"] = double(bytes);
    state.SetItemsProcessed(int64_t(state.iterations()) * f->width * f->height);
}

// The run-length encoder on the calling thread alone, for the frame only.
void OursOneThread(benchmark::State& state, const Frame* f) {
    size_t bytes = 0;
    for (auto _ : state) {
        platform::TMemoryStream stream;
        gif::TRLEEncoder encoder;
        encoder.SplitPixels = 0;
        encoder.EncodeFrame(stream, uint8_t(gif::BitsNeeded(f->colors)), f->width, f->height, false, f->pixels.data(),
                            f->colors);
        bytes = stream.Bytes().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["frame_bytes"] = double(bytes);
    state.SetItemsProcessed(int64_t(state.iterations()) * f->width * f->height);
}

int WriteMemory(GifFileType* file, const GifByteType* data, int count) {
    auto* out = static_cast<std::vector<uint8_t>*>(file->UserData);
    out->insert(out->end(), data, data + count);
    return count;
}

// One frame written by giflib into memory; the size of the file.
size_t GiflibEncode(const Frame& f) {
    std::vector<GifColorType> colors(256);
    for (int i = 0; i < 256; ++i) colors[size_t(i)] = GifColorType{uint8_t(i), uint8_t(i), uint8_t(i)};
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
    return out.size();
}

void Giflib(benchmark::State& state, const Frame* f) {
    size_t bytes = 0;
    for (auto _ : state) {
        bytes = GiflibEncode(*f);
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["file_bytes"] = double(bytes);
    state.SetItemsProcessed(int64_t(state.iterations()) * f->width * f->height);
}

void Memcpy(benchmark::State& state, const Frame* f) {
    std::vector<uint8_t> copy(f->pixels.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), f->pixels.data(), copy.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * f->width * f->height);
}

// A 32-bit capture of the photo, made afresh before each run because a
// reduction converts it in place.
std::unique_ptr<platform::TBitmap> CaptureOf(const bench::Picture& photo) {
    auto source = std::make_unique<platform::TBitmap>();
    source->SetSize(photo.width, photo.height);
    for (int y = 0; y < photo.height; ++y)
        std::memcpy(source->ScanLine(y), &photo.bgrx[size_t(y) * photo.width * 4], size_t(photo.width) * 4);
    return source;
}

// The capture reduced to the cube.
void Reduce(benchmark::State& state, const bench::Picture* photo, gif::TDitherMode dither) {
    std::unique_ptr<platform::TBitmap> source, result;
    for (auto _ : state) {
        state.PauseTiming();  // freeing the last pair is not the reduction's work
        result.reset();
        source = CaptureOf(*photo);
        state.ResumeTiming();
        result = gif::ReduceToPalette(*source, gif::ColorCube216, dither, 8, nullptr);
        benchmark::DoNotOptimize(result->ScanLine(0));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * photo->width * photo->height);
}

// The capture saved as a GIF with a palette fitted to it: what Pillow's
// Image.save does with an RGB picture.
void SaveOptimized(benchmark::State& state, const bench::Picture* photo, gif::TColorReduction reduction) {
    std::unique_ptr<platform::TBitmap> source;
    std::unique_ptr<gif::TGIFImage> image;
    size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        image.reset();
        source = CaptureOf(*photo);
        state.ResumeTiming();
        image = std::make_unique<gif::TGIFImage>();
        image->ReductionMethod = reduction;
        image->Assign(source.get());
        platform::TMemoryStream stream;
        image->SaveToStream(stream);
        bytes = stream.Bytes().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["file_bytes"] = double(bytes);
    state.SetItemsProcessed(int64_t(state.iterations()) * photo->width * photo->height);
}

// The whole road of one page in memory: a 32-bit capture reduced to the
// cube, imported and written.
void PageRoad(benchmark::State& state, const Frame* text) {
    platform::TBitmap capture;
    capture.SetSize(text->width, text->height);
    for (auto _ : state) {
        state.PauseTiming();
        capture.SetPixelFormat(platform::pfDevice);
        for (int y = 0; y < text->height; ++y) {
            uint8_t* row = capture.ScanLine(y);
            for (int x = 0; x < text->width; ++x) {
                const uint8_t level = text->pixels[size_t(y) * size_t(text->width) + size_t(x)] == 215 ? 255 : 20;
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
    state.SetItemsProcessed(int64_t(state.iterations()) * text->width * text->height);
}

}  // namespace

namespace {

// Inputs are made on first use, so that a run filtered to a few rows does
// not wait for the others.
const Frame& FrameAt(int i) {
    static std::unique_ptr<Frame> frames[bench::kFrameCount];
    if (!frames[i]) frames[i] = std::make_unique<Frame>(bench::MakeFrame(i));
    return *frames[i];
}

const bench::Picture& BigPhoto() {
    static const bench::Picture photo = bench::Photo(4096, 4096);
    return photo;
}

const bench::Picture& HDPhoto() {
    static const bench::Picture photo = bench::Photo(1920, 1080);
    return photo;
}

// Every row in wall time, not the calling thread's: the run-length encoder
// splits a large frame across threads.
template <class Function>
benchmark::internal::Benchmark* Register(const std::string& name, Function function) {
    return benchmark::RegisterBenchmark(name.c_str(), function)->UseRealTime();
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 0; i < bench::kFrameCount; ++i) {
        const std::string name = bench::kFrameNames[i];
        Register(("LZW/" + name + "/ours"), [i](benchmark::State& s) { Ours(s, &FrameAt(i), gif::EncodeLZW); });
        Register(("LZW/" + name + "/giflib"), [i](benchmark::State& s) { Giflib(s, &FrameAt(i)); });
        Register(("RLE/" + name + "/ours"), [i](benchmark::State& s) { Ours(s, &FrameAt(i), gif::EncodeRLE); });
        Register(("RLE/" + name + "/one thread"), [i](benchmark::State& s) { OursOneThread(s, &FrameAt(i)); });
        Register(("RLE/" + name + "/giflib between"),
                 [i](benchmark::State& s) { Ours(s, &FrameAt(i), gif::EncodeRLE, true); });
        Register(("LZW/" + name + "/giflib between"),
                 [i](benchmark::State& s) { Ours(s, &FrameAt(i), gif::EncodeLZW, true); });
        Register(("memcpy/" + name + "/memcpy"), [i](benchmark::State& s) { Memcpy(s, &FrameAt(i)); });
    }
    Register("reduce/cube 1920x1080/ours", [](benchmark::State& s) {
        Reduce(s, &HDPhoto(), gif::NoDither);
    })->Unit(benchmark::kMillisecond);
    Register("reduce/cube 4096x4096/ours", [](benchmark::State& s) {
        Reduce(s, &BigPhoto(), gif::NoDither);
    })->Unit(benchmark::kMillisecond);
    Register("reduce/floyd-steinberg 4096x4096/ours", [](benchmark::State& s) {
        Reduce(s, &BigPhoto(), gif::DitherFloydSteinberg);
    })->Unit(benchmark::kMillisecond);
    Register("save/optimized 4096x4096/ours", [](benchmark::State& s) {
        SaveOptimized(s, &BigPhoto(), gif::Optimized);
    })->Unit(benchmark::kMillisecond);
    Register("save/optimized-system 4096x4096/ours", [](benchmark::State& s) {
        SaveOptimized(s, &BigPhoto(), gif::OptimizedWithSystemColors);
    })->Unit(benchmark::kMillisecond);
    Register("page/in memory 240x320/ours", [](benchmark::State& s) { PageRoad(s, &FrameAt(0)); });
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// pagelux-gif: encode a BMP or binary PPM picture as a GIF file with the
// Pagelux GIF library, for users and for checking the library against other
// tools.
#include "PPMReader.h"
#include "gif/GIFImage.h"
#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* kUsage =
    "Usage: pagelux-gif [options] INPUT OUTPUT.gif\n"
    "\n"
    "INPUT is a BMP file (1, 4, 8, 16, 24 or 32 bits; an 8-bit BMP keeps its own\n"
    "colour table) or a binary PPM file (P6, 8 bits per sample).\n"
    "\n"
    "Options:\n"
    "  --reduction METHOD   keep | system20 | halftone | gray4 | bw | gray256 |\n"
    "                       cube216 | optimized | optimized-system (default cube216)\n"
    "  --palette-bits N     colours of --reduction optimized: 2^N, N from 1 to 8 (default 8)\n"
    "  --dither KERNEL      none | floyd-steinberg | stucki | sierra |\n"
    "                       jarvis-judice-ninke | stevenson-arce | burkes (default none)\n"
    "  --encoder KIND       lzw | rle (default lzw)\n"
    "  --interlaced         write the frame in interlaced row order\n"
    "  --help               show this text\n"
    "  --version, -V        show the version\n"
    "\n"
    "OUTPUT.gif is written whole or not at all: a new file beside it is renamed\n"
    "over it when complete. '-' is standard output; an existing FIFO or device\n"
    "is written to directly; a folder is refused.\n"
    "\n"
    "Exit status: 0 on success, 1 when the input cannot be read or the output\n"
    "cannot be written (no partial file is left), 2 for a bad option.\n";

struct Options {
    gif::TColorReduction reduction = gif::ColorCube216;
    gif::TDitherMode dither = gif::NoDither;
    int paletteBits = 8;
    gif::TGIFEncoderKind encoder = gif::EncodeLZW;
    bool interlaced = false;
    std::string input, output;
};

struct UsageError {
    std::string message;
};

template <typename Enum>
Enum Choice(const std::string& option, const std::string& value, const std::map<std::string, Enum>& choices) {
    auto it = choices.find(value);
    if (it == choices.end()) {
        std::string names;
        for (const auto& [name, code] : choices) names += (names.empty() ? "" : ", ") + name;
        throw UsageError{"invalid value '" + value + "' for " + option + " (one of: " + names + ")"};
    }
    return it->second;
}

enum class Request { Encode, Help, Version };

Options ParseArguments(int argc, char** argv, Request& request) {
    Options options;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw UsageError{"option " + arg + " needs a value"};
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            request = Request::Help;
            return options;
        } else if (arg == "--version" || arg == "-V") {
            request = Request::Version;
            return options;
        } else if (arg == "--reduction") {
            options.reduction = Choice<gif::TColorReduction>(arg, value(),
                                                             {{"keep", gif::KeepTrueColor},
                                                              {"system20", gif::SystemColors20},
                                                              {"halftone", gif::SystemHalftone},
                                                              {"gray4", gif::SystemGray4},
                                                              {"bw", gif::BlackWhite},
                                                              {"gray256", gif::Gray256},
                                                              {"cube216", gif::ColorCube216},
                                                              {"optimized", gif::Optimized},
                                                              {"optimized-system", gif::OptimizedWithSystemColors}});
        } else if (arg == "--palette-bits") {
            const std::string v = value();
            char* end = nullptr;
            const long n = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end != '\0' || n < 1 || n > 8)
                throw UsageError{"invalid value '" + v + "' for --palette-bits (a whole number from 1 to 8)"};
            options.paletteBits = int(n);
        } else if (arg == "--dither") {
            options.dither = Choice<gif::TDitherMode>(arg, value(),
                                                      {{"none", gif::NoDither},
                                                       {"floyd-steinberg", gif::DitherFloydSteinberg},
                                                       {"stucki", gif::DitherStucki},
                                                       {"sierra", gif::DitherSierra},
                                                       {"jarvis-judice-ninke", gif::DitherJarvisJudiceNinke},
                                                       {"stevenson-arce", gif::DitherStevensonArce},
                                                       {"burkes", gif::DitherBurkes}});
        } else if (arg == "--encoder") {
            options.encoder =
                Choice<gif::TGIFEncoderKind>(arg, value(), {{"lzw", gif::EncodeLZW}, {"rle", gif::EncodeRLE}});
        } else if (arg == "--interlaced") {
            options.interlaced = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            throw UsageError{"unknown option " + arg};
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2) throw UsageError{"expected INPUT and OUTPUT.gif"};
    options.input = positional[0];
    options.output = positional[1];
    return options;
}

// The largest input read: the largest 32-bit bitmap and a generous header.
constexpr int64_t kMaxInputBytes = platform::kMaxBitmapPixels * 4 + (int64_t(1) << 20);

// Reads into data[done...] until the block is full or the file ends.
std::size_t ReadInto(int fd, std::vector<uint8_t>& data, std::size_t done, const std::string& path) {
    const int64_t n = platform::ReadFully(fd, data.data() + done, data.size() - done);
    if (n < 0) throw platform::OpenFileError(path, errno);
    return done + std::size_t(n);
}

// A regular file read where it lies: the bitmap's rows are read straight
// from it into their place, so a large picture is never held twice. Short
// reads (headers, narrow rows) come through a small buffer instead, one
// system call for many of them.
class TInputFileStream : public platform::TStream {
public:
    explicit TInputFileStream(int fd) : fd_(fd), buffer_(kBufferBytes) {}

    int64_t Read(void* buffer, int64_t count) override {
        auto* to = static_cast<uint8_t*>(buffer);
        const int64_t buffered = std::min<int64_t>(count, int64_t(end_ - begin_));
        std::memcpy(to, buffer_.data() + begin_, std::size_t(buffered));
        begin_ += std::size_t(buffered);
        int64_t done = buffered;
        if (done == count) return done;
        if (count - done >= int64_t(kDirectBytes)) return done + ReadFile(to + done, count - done);
        end_ = std::size_t(ReadFile(buffer_.data(), int64_t(buffer_.size())));
        begin_ = std::min<std::size_t>(end_, std::size_t(count - done));
        std::memcpy(to + done, buffer_.data(), begin_);
        return done + int64_t(begin_);
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t offset, platform::TSeekOrigin origin) override {
        const off_t file = ::lseek(fd_, 0, SEEK_CUR);
        if (file < 0) return -1;
        const int64_t here = int64_t(file) - int64_t(end_ - begin_);
        if (origin == platform::TSeekOrigin::Current && offset == 0) return here;
        const int64_t target = origin == platform::TSeekOrigin::Current ? here + offset : offset;
        const int whence = origin == platform::TSeekOrigin::End ? SEEK_END : SEEK_SET;
        begin_ = end_ = 0;
        const off_t at = ::lseek(fd_, off_t(origin == platform::TSeekOrigin::End ? offset : target), whence);
        return at < 0 ? -1 : int64_t(at);
    }

private:
    static constexpr std::size_t kBufferBytes = std::size_t(1) << 16, kDirectBytes = 4096;

    int64_t ReadFile(uint8_t* to, int64_t count) {
        return std::max<int64_t>(0, platform::ReadFully(fd_, to, std::size_t(count)));
    }

    int fd_;
    std::vector<uint8_t> buffer_;
    std::size_t begin_ = 0, end_ = 0;  // the unread part of buffer_
};

// Everything a pipe or device gives, until it ends.
std::vector<uint8_t> ReadStream(int fd, const std::string& path) {
    std::vector<uint8_t> data;
    std::size_t done = 0;
    do {
        if (int64_t(data.size()) >= kMaxInputBytes) throw platform::OpenFileError(path, EFBIG);
        data.resize(std::max<std::size_t>(data.size() * 2, std::size_t(1) << 16));
        done = ReadInto(fd, data, done, path);
    } while (done == data.size());
    data.resize(done);
    return data;
}

void LoadBytes(std::vector<uint8_t> data, platform::TBitmap& bitmap) {
    if (data.size() >= 2 && data[0] == 'P' && data[1] == '6') {
        tools::LoadPPM(data, bitmap);
        return;
    }
    platform::TMemoryStream stream;
    stream.LoadFromBytes(std::move(data));
    bitmap.LoadFromStream(stream);
}

// A regular file: a PPM is read whole in one sized read (its reader wants
// the bytes), a BMP's rows go from the file to the bitmap.
void LoadRegularFile(int fd, int64_t size, const std::string& path, platform::TBitmap& bitmap) {
    if (size > kMaxInputBytes) throw platform::OpenFileError(path, EFBIG);
    std::vector<uint8_t> magic(2);
    const std::size_t got = ReadInto(fd, magic, 0, path);
    if (got == 2 && magic[0] == 'P' && magic[1] == '6') {
        std::vector<uint8_t> data(std::size_t(size) > 2 ? std::size_t(size) : 2);
        data[0] = magic[0];
        data[1] = magic[1];
        data.resize(ReadInto(fd, data, 2, path));
        tools::LoadPPM(data, bitmap);
        return;
    }
    if (::lseek(fd, 0, SEEK_SET) != 0) throw platform::OpenFileError(path, errno);
    TInputFileStream stream(fd);
    bitmap.LoadFromStream(stream);
}

void LoadInput(const std::string& path, platform::TBitmap& bitmap) {
    const platform::TFileDescriptor file = platform::OpenFile(path, O_RDONLY);
    if (!file) throw platform::OpenFileError(path, errno);
    const int fd = file.Get();
    struct stat status {};
    if (::fstat(fd, &status) != 0) throw platform::OpenFileError(path, errno);
    if (S_ISDIR(status.st_mode)) throw platform::OpenFileError(path, EISDIR);
    try {
        if (S_ISREG(status.st_mode))
            LoadRegularFile(fd, int64_t(status.st_size), path, bitmap);
        else
            LoadBytes(ReadStream(fd, path), bitmap);
    } catch (const platform::EReadError&) {
        throw platform::EInvalidGraphic("Bitmap image is truncated");
    }
}

// The temporary file being written, for the signal handler: SIGINT, SIGTERM
// and SIGHUP remove it and then end the program as those signals do. A
// lock-free atomic pointer to a name complete before it is set, so the
// handler reads nothing half made on any thread (worker threads block every
// signal anyway).
std::atomic<const char*> gTemporary{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

extern "C" void RemoveTemporaryAndDie(int signal) {
    if (const char* temporary = gTemporary.load()) ::unlink(temporary);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void RemoveTemporaryOnSignals() {
    struct sigaction action {};
    action.sa_handler = RemoveTemporaryAndDie;
    sigemptyset(&action.sa_mask);
    for (int signal : kStopSignals) ::sigaction(signal, &action, nullptr);
}

// A regular file or a new name, replaced whole: a failure or a signal leaves
// the old file or none, never part of one. The temporary file is named to
// the handler from the moment it exists until it is renamed or removed (the
// signals are held back meanwhile, so neither end is missed).
void ReplaceFile(const std::vector<uint8_t>& bytes, const std::string& path) {
    std::unique_ptr<platform::TAtomicFile> file;
    {
        const platform::TBlockedSignals blocked{SIGINT, SIGTERM, SIGHUP};
        file = std::make_unique<platform::TAtomicFile>(path);
        gTemporary = file->TemporaryPath().c_str();
    }
    const auto forget = [&] {
        const platform::TBlockedSignals blocked{SIGINT, SIGTERM, SIGHUP};
        gTemporary = nullptr;
        file.reset();
    };
    try {
        file->Write(bytes.data(), bytes.size());
        file->Commit();
    } catch (...) {
        forget();
        throw;
    }
    forget();
}

// "-" is standard output. An existing FIFO, character device or socket is
// written to as it is (replacing it would break whoever reads it); a folder
// is refused; a regular file or a new name is replaced whole.
void WriteOutput(const std::vector<uint8_t>& bytes, const std::string& path) {
    if (path == "-") {
        platform::WriteAll(STDOUT_FILENO, bytes.data(), bytes.size(), "standard output");
        return;
    }
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) throw platform::CreateFileError(path, EISDIR);
        if (!S_ISREG(status.st_mode)) {
            platform::TFileDescriptor device = platform::OpenFile(path, O_WRONLY | O_NOCTTY);
            if (!device) throw platform::CreateFileError(path, errno);
            platform::WriteAll(device.Get(), bytes.data(), bytes.size(), path);
            if (const int error = device.Close()) throw platform::WriteFileError(path, error);
            return;
        }
    }
    ReplaceFile(bytes, path);
}

// The whole file is made in memory and leaves in one write.
void SaveOutput(gif::TGIFImage& image, const std::string& path) {
    platform::TMemoryStream stream;
    image.SaveToStream(stream);
    WriteOutput(stream.Bytes(), path);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    try {
        Request request = Request::Encode;
        options = ParseArguments(argc, argv, request);
        if (request == Request::Help) {
            std::cout << kUsage;
            return 0;
        }
        if (request == Request::Version) {
            std::cout << "pagelux-gif " PAGELUX_VERSION "\n";
            return 0;
        }
    } catch (const UsageError& error) {
        std::cerr << "pagelux-gif: " << error.message << "\nTry 'pagelux-gif --help'.\n";
        return 2;
    }
    RemoveTemporaryOnSignals();
    try {
        platform::TBitmap bitmap;
        LoadInput(options.input, bitmap);
        gif::TGIFImage image;
        image.ReductionMethod = options.reduction;
        image.DitherMethod = options.dither;
        image.PaletteBits = options.paletteBits;
        image.EncoderKind = options.encoder;
        image.Assign(&bitmap);
        if (image.Empty() || image.Images().FrameAt(0)->IsEmpty())
            throw gif::GIFException("The picture could not be reduced to a colour table");
        image.Images().FrameAt(0)->SetInterlaced(options.interlaced);
        SaveOutput(image, options.output);
    } catch (const std::exception& error) {
        std::cerr << "pagelux-gif: " << error.what() << "\n";
        return 1;
    }
    return 0;
}

// pagelux-gif: encode a BMP or binary PPM picture as a GIF file with the
// Pagelux GIF library, for users and for checking the library against other
// tools.
#include "gif/GIFImage.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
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

Options ParseArguments(int argc, char** argv, bool& help) {
    Options options;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw UsageError{"option " + arg + " needs a value"};
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            help = true;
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
            options.encoder = Choice<gif::TGIFEncoderKind>(arg, value(), {{"lzw", gif::EncodeLZW}, {"rle", gif::EncodeRLE}});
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

// A binary PPM (P6, maxval 255) as a device-dependent bitmap.
void LoadPPM(const std::vector<char>& data, platform::TBitmap& bitmap) {
    std::size_t at = 2;
    auto token = [&]() -> long {
        for (;;) {
            while (at < data.size() && std::isspace(static_cast<unsigned char>(data[at]))) ++at;
            if (at < data.size() && data[at] == '#') {
                while (at < data.size() && data[at] != '\n') ++at;
                continue;
            }
            break;
        }
        long v = 0;
        std::size_t digits = 0;
        while (at < data.size() && std::isdigit(static_cast<unsigned char>(data[at])) && digits < 9) {
            v = v * 10 + (data[at++] - '0');
            ++digits;
        }
        if (digits == 0) throw platform::EInvalidGraphic("PPM header is not valid");
        return v;
    };
    const long width = token(), height = token(), maxval = token();
    ++at;  // the single white-space byte after the header
    if (maxval != 255) throw platform::EInvalidGraphic("Only PPM files with 8 bits per sample are supported");
    if (width < 1 || height < 1 || width > 65535 || height > 65535)
        throw platform::EInvalidGraphic("PPM size out of range");
    if (data.size() < at + std::size_t(width) * std::size_t(height) * 3)
        throw platform::EInvalidGraphic("PPM file is truncated");
    bitmap.SetPixelFormat(platform::pfDevice);
    bitmap.SetSize(int(width), int(height));
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data.data()) + at;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x, p += 3) {
            row[4 * x] = p[2];
            row[4 * x + 1] = p[1];
            row[4 * x + 2] = p[0];
            row[4 * x + 3] = 0;
        }
    }
}

void LoadInput(const std::string& path, platform::TBitmap& bitmap) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw platform::OpenFileError(path, errno);
    std::vector<char> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (data.size() >= 2 && data[0] == 'P' && data[1] == '6') {
        LoadPPM(data, bitmap);
        return;
    }
    platform::TMemoryStream stream;
    stream.LoadFromBytes(std::vector<uint8_t>(data.begin(), data.end()));
    try {
        bitmap.LoadFromStream(stream);
    } catch (const platform::EReadError&) {
        throw platform::EInvalidGraphic("Bitmap image is truncated");
    }
}

// Writes beside the target and renames, so a failure leaves no partial file.
void SaveOutput(gif::TGIFImage& image, const std::string& path) {
    const std::string temporary = path + ".part" + std::to_string(::getpid());
    try {
        platform::TFileStream stream(temporary, platform::TFileStream::fmCreate);
        image.SaveToStream(stream);
    } catch (...) {
        std::remove(temporary.c_str());
        throw;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        std::remove(temporary.c_str());
        throw platform::CreateFileError(path, error);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    try {
        bool help = false;
        options = ParseArguments(argc, argv, help);
        if (help) {
            std::cout << kUsage;
            return 0;
        }
    } catch (const UsageError& error) {
        std::cerr << "pagelux-gif: " << error.message << "\nTry 'pagelux-gif --help'.\n";
        return 2;
    }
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

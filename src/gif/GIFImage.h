// The GIF library's public face: the one header of the library a program
// includes. It brings the image model with its colour tables and settings,
// the reduction of a bitmap to a palette, and the platform layer's types the
// library's own use (bitmaps, palettes, streams, exceptions); the encoders,
// lookups, ditherers and row access stay inside.
#pragma once

#include "gif/GIFColorMap.h"
#include "gif/GIFModel.h"
#include "gif/GIFTypes.h"
#include "platform/Exceptions.h"
#include "platform/Graphics.h"
#include "platform/Palette.h"
#include "platform/Streams.h"

#include <cstdint>
#include <memory>

namespace gif {

// A new bitmap that the caller owns: with KeepTrueColor a 24-bit copy of the
// source, else an 8-bit bitmap on the method's palette (customPalette for
// CustomPalette). The source is converted to 24 bits per pixel in place
// (except with KeepTrueColor). A method above 9, a dither method above 6, or
// a custom palette that is missing or has no colours raise a GIFException
// (sInvalidReduction).
std::unique_ptr<platform::TBitmap> ReduceToPalette(platform::TBitmap& source, TColorReduction reduction,
                                                   TDitherMode dither, int32_t paletteBits,
                                                   platform::HPALETTE customPalette);

// The fixed palettes without dithering (ColorCube216, Gray256, BlackWhite)
// from a 32-bit or 24-bit bitmap straight into result, which becomes the
// 8-bit bitmap ReduceToPalette gives (its memory kept when it already has
// the size, for a caller that reduces frame after frame). The source is
// left as it is. Another method or pixel format raises a GIFException
// (sInvalidReduction).
void ReduceFixedToPalette(const platform::TBitmap& source, TColorReduction reduction, platform::TBitmap& result);

}  // namespace gif

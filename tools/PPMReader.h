// A binary PPM (P6, maxval 255) as a device-dependent bitmap. The header is
// read as the format has it: numbers with any leading zeros, white space and
// "#" comments (to the end of the line) between any two of them, and after
// the maxval one white-space byte, which a comment may stand in front of.
#pragma once

#include "gif/GIFImage.h"

#include <cstdint>
#include <vector>

namespace tools {

// Raises platform::EInvalidGraphic for a header or size it cannot take and
// for a raster shorter than the header says.
void LoadPPM(const std::vector<uint8_t>& data, platform::TBitmap& bitmap);

}  // namespace tools

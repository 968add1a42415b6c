// A page's pixels into a GIF image on the page palette asked for.
#pragma once

#include "PageOptions.h"

#include "gif/GIFImage.h"

#include <vector>

// n greys from black to white, evenly spaced (entry i is i * 255 / (n - 1)).
std::vector<platform::TPaletteEntry> EvenGreys(int count);

// Assigns the page bitmap (32 or 24 bits a pixel, left as it is) to the
// image, reduced to the palette: the image's own default reduction for
// Cube216 (the pages as they always were), its Gray256 or BlackWhite
// reduction, or Gray256's levels brought to the nearest of 16 or 4 even
// greys. The reduced page goes into reduced, whose memory is kept from one
// page to the next.
void AssignPage(gif::TGIFImage& image, const platform::TBitmap& page, PagePalette palette, platform::TBitmap& reduced);

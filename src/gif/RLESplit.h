// A large frame's runs coded in parts on several threads, with the same
// codes as on one.
#pragma once

#include "gif/RLEEncoder.h"

namespace gif::rle {

// Codes the frame's pixels in parts on the shared workers, leaving the
// encoder as its direct road on one thread would. False, with nothing
// written, where a split does not pay or cannot be made: an interlaced
// frame, one without room for three parts, workers busy, or a pixel outside
// the colour table (the frame's own road then raises at it, after the codes
// before it).
bool EncodeInParts(TRLEEncoder& e);

}  // namespace gif::rle

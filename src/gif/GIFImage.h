// The GIF library's public face: the one header the program includes.
#pragma once

#include "gif/ColorReduction.h"  // ReduceToPalette: the page road reduces its grey pages itself
#include "gif/GIFColorMap.h"
#include "gif/GIFModel.h"
#include "gif/GIFTypes.h"

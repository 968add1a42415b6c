// The GIF library's public face: the one header the program includes.
#pragma once

#include "gif/GIFColorMap.h"
#include "gif/GIFModel.h"
#include "gif/GIFTypes.h"

"""The reductions' peer: Pillow's quantize onto the 216-colour cube, without
dithering and with Floyd-Steinberg, on a BMP picture (timed in-process,
loading not counted). Prints one line per method: name and megapixels per
second. Usage: pillow_quantize.py PICTURE.bmp
"""
import sys
import time

from PIL import Image

from pillow_paginate import cube_palette


def main():
    image = Image.open(sys.argv[1]).convert("RGB")
    image.load()
    palette = cube_palette()
    megapixels = image.width * image.height / 1e6
    for name, dither in (("cube", Image.Dither.NONE), ("floyd-steinberg", Image.Dither.FLOYDSTEINBERG)):
        start = time.perf_counter()
        result = image.quantize(palette=palette, dither=dither)
        seconds = time.perf_counter() - start
        del result
        print(name, megapixels / seconds)


if __name__ == "__main__":
    main()

"""The reductions' peer: Pillow's quantize onto the 216-colour cube, without
dithering and with Floyd-Steinberg, on BMP pictures (timed in-process,
loading not counted). Prints one line per method and picture: the method,
the picture's size and megapixels per second; Floyd-Steinberg is timed on
the last picture only. Usage: pillow_quantize.py PICTURE.bmp...
"""
import sys
import time

from PIL import Image

from pillow_paginate import cube_palette


def rate(image, dither):
    palette = cube_palette()
    start = time.perf_counter()
    result = image.quantize(palette=palette, dither=dither)
    seconds = time.perf_counter() - start
    del result
    return image.width * image.height / 1e6 / seconds


def main():
    pictures = sys.argv[1:]
    for i, path in enumerate(pictures):
        image = Image.open(path).convert("RGB")
        image.load()
        size = "%dx%d" % image.size
        print("cube", size, rate(image, Image.Dither.NONE))
        if i + 1 == len(pictures):
            print("floyd-steinberg", size, rate(image, Image.Dither.FLOYDSTEINBERG))


if __name__ == "__main__":
    main()

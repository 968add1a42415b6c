"""The peer of the optimized palettes: Pillow's Image.save of an RGB picture
as GIF, which fits a palette of 256 colours to it (median cut), maps every
pixel to it and writes the LZW data.

With one argument: the BMP picture is loaded, then its save into memory is
timed in-process; prints the picture's size and megapixels per second.
With two: loads the picture and saves it to OUTPUT.gif, for a whole-process
timing from outside. Usage: pillow_save.py PICTURE.bmp [OUTPUT.gif]
"""
import io
import sys
import time

from PIL import Image


def main():
    image = Image.open(sys.argv[1]).convert("RGB")
    image.load()
    if len(sys.argv) > 2:
        image.save(sys.argv[2], "GIF")
        return
    out = io.BytesIO()
    start = time.perf_counter()
    image.save(out, "GIF")
    seconds = time.perf_counter() - start
    print("%dx%d" % image.size, image.width * image.height / 1e6 / seconds)


if __name__ == "__main__":
    main()

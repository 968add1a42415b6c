"""The page road's peer: the same job as `pagelux --convert` done with Pillow.

Lays a text out in DejaVu Sans at 16 px, greedy word wrap, whole lines only,
4 px margins, black on white, on pages of 240 x 320; reduces each page to the
216-colour cube without dithering and saves it as a numbered GIF.
Prints the page count. Usage: pillow_paginate.py TEXT FOLDER
"""
import os
import sys

from PIL import Image, ImageDraw, ImageFont

WIDTH, HEIGHT, MARGIN, SIZE = 240, 320, 4, 16
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def cube_palette():
    image = Image.new("P", (1, 1))
    entries = []
    for r in range(6):
        for g in range(6):
            for b in range(6):
                entries += [51 * r, 51 * g, 51 * b]
    image.putpalette(entries + [0, 0, 0] * 40)
    return image


def lines_of(text, font, width):
    for paragraph in text.split("\n"):
        line = ""
        for word in paragraph.split():
            candidate = word if not line else line + " " + word
            if not line or font.getlength(candidate) <= width:
                line = candidate
            else:
                yield line
                line = word
        yield line


def main():
    text_path, folder = sys.argv[1], sys.argv[2]
    with open(text_path, encoding="utf-8") as f:
        text = f.read()
    font = ImageFont.truetype(FONT, SIZE)
    ascent, descent = font.getmetrics()
    line_height = ascent + descent
    per_page = (HEIGHT - 2 * MARGIN) // line_height
    palette = cube_palette()
    lines = list(lines_of(text, font, WIDTH - 2 * MARGIN))
    pages = 0
    for first in range(0, len(lines), per_page):
        page = Image.new("RGB", (WIDTH, HEIGHT), "white")
        draw = ImageDraw.Draw(page)
        for i, line in enumerate(lines[first:first + per_page]):
            draw.text((MARGIN, MARGIN + i * line_height), line, font=font, fill="black")
        page.quantize(palette=palette, dither=Image.Dither.NONE).save(
            os.path.join(folder, "book%d.gif" % (1600 + pages)))
        pages += 1
    print(pages)


if __name__ == "__main__":
    main()

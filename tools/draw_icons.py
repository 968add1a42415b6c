#!/usr/bin/python3
"""Draws Pagelux's own tool bar pictures and its application icon.

The tool bar takes the desktop's icon theme first; these pictures stand in
where the theme has none, so a button never shows a letter or a symbol in a
font. Each picture is drawn at 4x and scaled down for smooth edges. Run it
after changing a drawing and commit the PNG files it writes:

    /usr/bin/python3 tools/draw_icons.py
"""
import os

from PIL import Image, ImageDraw

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ICONS = os.path.join(ROOT, "src", "app", "ui", "icons")
DATA = os.path.join(ROOT, "data", "icons")
INK = (40, 60, 110, 255)
PAPER = (255, 255, 255, 255)
EDGE = (90, 110, 150, 255)
ACCENT = (48, 120, 200, 255)
S = 64  # drawing grid; every picture is a 16 x 16 design at 4x


def page(d, x0=12, y0=4, x1=52, y1=60, fold=14):
    d.polygon([(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)], fill=PAPER, outline=EDGE, width=3)
    d.polygon([(x1 - fold, y0), (x1 - fold, y0 + fold), (x1, y0 + fold)], fill=(210, 220, 235, 255), outline=EDGE)


def folder(d, y_top=18):
    d.polygon([(4, y_top - 6), (24, y_top - 6), (30, y_top), (60, y_top), (60, 56), (4, 56)], fill=(230, 190, 90, 255),
              outline=(150, 110, 30, 255), width=3)
    d.rectangle([4, y_top + 6, 60, 56], fill=(245, 205, 110, 255), outline=(150, 110, 30, 255), width=3)


def arrow_up(d, cx, top, bottom, colour=ACCENT):
    d.polygon([(cx, top), (cx + 12, top + 14), (cx + 5, top + 14), (cx + 5, bottom), (cx - 5, bottom),
               (cx - 5, top + 14), (cx - 12, top + 14)], fill=colour)


def document_open(d):
    folder(d)
    arrow_up(d, 40, 2, 34)


def document_save(d):
    d.rounded_rectangle([6, 6, 58, 58], 6, fill=ACCENT, outline=INK, width=3)
    d.rectangle([16, 6, 48, 26], fill=PAPER, outline=INK, width=2)
    d.rectangle([38, 10, 44, 22], fill=INK)
    d.rectangle([14, 36, 50, 58], fill=(220, 228, 240, 255), outline=INK, width=2)


def document_open_recent(d):
    page(d)
    d.ellipse([22, 24, 56, 58], fill=PAPER, outline=ACCENT, width=4)
    d.line([(39, 30), (39, 41), (48, 46)], fill=INK, width=4)


def gear(d, cx=32, cy=32, r_out=28, r_in=20, teeth=8):
    import math
    pts = []
    for i in range(teeth * 4):
        a = 2 * math.pi * i / (teeth * 4)
        r = r_out if (i % 4) in (0, 1) else r_in
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    d.polygon(pts, fill=(110, 120, 140, 255), outline=INK)
    d.ellipse([cx - 9, cy - 9, cx + 9, cy + 9], fill=PAPER, outline=INK, width=3)


def preferences_system(d):
    gear(d)


def application_exit(d):
    d.rectangle([8, 6, 36, 58], fill=(220, 228, 240, 255), outline=INK, width=3)
    d.polygon([(26, 32), (42, 18), (42, 26), (58, 26), (58, 38), (42, 38), (42, 46)], fill=(200, 50, 50, 255))


def bold(d):
    # A heavy B built from a stem and two bowls.
    d.rectangle([14, 6, 26, 58], fill=INK)
    d.rounded_rectangle([14, 6, 46, 32], 12, fill=INK)
    d.rounded_rectangle([14, 30, 50, 58], 14, fill=INK)
    d.rounded_rectangle([26, 14, 36, 24], 4, fill=(0, 0, 0, 0))
    d.rounded_rectangle([26, 38, 40, 50], 5, fill=(0, 0, 0, 0))


def italic(d):
    d.polygon([(30, 6), (50, 6), (48, 12), (42, 12), (30, 52), (36, 52), (34, 58), (14, 58), (16, 52), (22, 52),
               (34, 12), (28, 12)], fill=INK)


def underline(d):
    d.rectangle([14, 4, 22, 36], fill=INK)
    d.rectangle([42, 4, 50, 36], fill=INK)
    d.chord([14, 20, 50, 50], 0, 180, fill=INK)
    d.chord([22, 16, 42, 40], 0, 180, fill=(0, 0, 0, 0))
    d.rectangle([22, 4, 42, 28], fill=(0, 0, 0, 0))
    d.rectangle([10, 54, 54, 60], fill=ACCENT)


def justify(where):
    def draw(d):
        for i, length in enumerate([48, 32, 48, 24]):
            left = {"left": 8, "center": (64 - length) // 2, "right": 56 - length}[where]
            d.rectangle([left, 10 + 12 * i, left + length, 16 + 12 * i], fill=INK)
    return draw


def folder_open(d):
    folder(d)
    d.polygon([(14, 30), (62, 30), (54, 56), (4, 56)], fill=(250, 220, 140, 255), outline=(150, 110, 30, 255))


def open_menu(d):
    for y in (14, 30, 46):
        d.rounded_rectangle([10, y, 54, y + 6], 3, fill=INK)


def text_colour(d):
    # A capital A as a drawn shape above the colour bar the program paints.
    d.polygon([(26, 4), (38, 4), (56, 48), (46, 48), (41, 36), (23, 36), (18, 48), (8, 48)], fill=INK)
    d.polygon([(32, 14), (38, 28), (26, 28)], fill=(0, 0, 0, 0))


def fill_colour(d):
    # A tilted paint bucket with a drop, above the colour bar.
    d.polygon([(10, 24), (30, 4), (50, 24), (30, 44)], fill=PAPER, outline=INK, width=3)
    d.line([(18, 16), (44, 16)], fill=INK, width=3)
    d.ellipse([48, 26, 58, 40], fill=ACCENT)


TOOLBAR = {
    "document-open": document_open,
    "document-save": document_save,
    "document-open-recent": document_open_recent,
    "preferences-system": preferences_system,
    "application-exit": application_exit,
    "format-text-bold": bold,
    "format-text-italic": italic,
    "format-text-underline": underline,
    "format-justify-left": justify("left"),
    "format-justify-center": justify("center"),
    "format-justify-right": justify("right"),
    "folder-open": folder_open,
    "open-menu": open_menu,
    "format-text-color": text_colour,
    "format-fill-color": fill_colour,
}


def render(draw, size):
    big = Image.new("RGBA", (S, S), (0, 0, 0, 0))
    draw(ImageDraw.Draw(big))
    return big.resize((size, size), Image.LANCZOS)


# The application icon: a page of text turning into a picture (a blue
# frame with a sun and hills), the same shapes as data/icons/pagelux.svg.
def app_icon(size):
    n = 256
    img = Image.new("RGBA", (n, n), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle([24, 12, 200, 236], 16, fill=PAPER, outline=EDGE, width=8)
    for i, length in enumerate([136, 112, 136, 88]):
        d.rounded_rectangle([48, 40 + 26 * i, 48 + length, 52 + 26 * i], 6, fill=(120, 135, 165, 255))
    d.rounded_rectangle([96, 128, 240, 244], 14, fill=(48, 120, 200, 255), outline=INK, width=8)
    d.ellipse([196, 144, 224, 172], fill=(255, 214, 80, 255))
    d.polygon([(104, 236), (150, 176), (180, 210), (200, 190), (232, 236)], fill=(60, 170, 90, 255))
    return img.resize((size, size), Image.LANCZOS)


def main():
    os.makedirs(ICONS, exist_ok=True)
    for name, draw in TOOLBAR.items():
        render(draw, 16).save(os.path.join(ICONS, name + ".png"))
        render(draw, 32).save(os.path.join(ICONS, name + "@2x.png"))
    for size in (16, 24, 32, 48, 64, 128, 256):
        folder_path = os.path.join(DATA, "hicolor", f"{size}x{size}", "apps")
        os.makedirs(folder_path, exist_ok=True)
        app_icon(size).save(os.path.join(folder_path, "pagelux.png"))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Draws the library's artwork (printer pictures, button and window icons) into images/.
Run with Debian's python3-pil: /usr/bin/python3 resources/make_images.py"""
from pathlib import Path
from PIL import Image, ImageDraw, ImageFont

OUT = Path(__file__).parent / "images"
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"


def font(size):
    return ImageFont.truetype(FONT, size)


def printer(name, label, body, wide):
    """A desktop label printer seen from the front, with a label coming out."""
    im = Image.new("RGB", (125, 146), "white")
    d = ImageDraw.Draw(im)
    left, right = (12, 113) if wide else (22, 103)
    d.rounded_rectangle((left, 40, right, 118), 10, fill=body, outline=(40, 40, 40), width=2)
    d.rectangle((left + 8, 52, right - 8, 60), fill=(30, 30, 30))  # paper slot
    d.rectangle((left + 14, 20, right - 14, 56), fill="white", outline=(90, 90, 90), width=2)
    for y in (28, 36, 44):
        d.line((left + 20, y, right - 20, y), fill=(0, 0, 0), width=2)
    d.ellipse((right - 26, 96, right - 14, 108), fill=(60, 200, 60), outline=(20, 80, 20))
    text = font(14)
    w = d.textlength(label, font=text)
    d.text(((125 - w) / 2, 124), label, font=text, fill=(20, 20, 20))
    im.quantize(256).save(OUT / f"{name}.png")


def icon(name, draw, size=32):
    im = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    draw(ImageDraw.Draw(im), size)
    im.save(OUT / f"{name}.png")


def print_icon(d, s):
    d.rectangle((8, 4, 24, 14), fill="white", outline="black")
    d.rounded_rectangle((3, 12, 29, 24), 3, fill=(90, 110, 140), outline="black")
    d.rectangle((8, 20, 24, 29), fill="white", outline="black")


def setup_icon(d, s):
    d.ellipse((6, 6, 26, 26), outline=(60, 60, 60), width=5)
    for x0, y0, x1, y1 in ((14, 1, 18, 7), (14, 25, 18, 31), (1, 14, 7, 18), (25, 14, 31, 18)):
        d.rectangle((x0, y0, x1, y1), fill=(60, 60, 60))
    d.ellipse((12, 12, 20, 20), fill="white", outline=(60, 60, 60))


def save_icon(d, s):
    d.rectangle((4, 4, 28, 28), fill=(50, 80, 160), outline="black")
    d.rectangle((9, 4, 23, 13), fill="white")
    d.rectangle((8, 18, 24, 28), fill=(220, 220, 220))


def zoom(sign):
    def draw(d, s):
        d.ellipse((3, 3, 21, 21), fill="white", outline="black", width=3)
        d.line((19, 19, 29, 29), fill="black", width=5)
        d.line((8, 12, 16, 12), fill="black", width=3)
        if sign == "+":
            d.line((12, 8, 12, 16), fill="black", width=3)
    return draw


def exit_icon(d, s):
    d.rectangle((6, 3, 20, 29), fill=(150, 100, 60), outline="black")
    d.polygon([(18, 16), (28, 9), (28, 23)], fill=(200, 30, 30))


def ok_icon(d, s):
    d.line((4, 16, 12, 24), fill=(20, 140, 20), width=5)
    d.line((12, 24, 28, 6), fill=(20, 140, 20), width=5)


def cancel_icon(d, s):
    d.line((6, 6, 26, 26), fill=(190, 20, 20), width=5)
    d.line((26, 6, 6, 26), fill=(190, 20, 20), width=5)


def port_icon(d, s):
    d.rectangle((2, 5, 14, 11), fill=(120, 120, 120), outline="black")
    for x in (4, 7, 10):
        d.point((x, 8), fill="white")


def main_icon(d, s):
    d.rounded_rectangle((2, 6, 30, 26), 4, fill="white", outline="black", width=2)
    for i, x in enumerate(range(6, 27, 3)):
        d.line((x, 10, x, 22), fill="black", width=2 if i % 2 else 1)


def arrow(direction, bar):
    def draw(d, s):
        if direction == "left":
            d.polygon([(22, 6), (22, 26), (8, 16)], fill=(40, 90, 170))
            if bar:
                d.rectangle((4, 6, 7, 26), fill=(40, 90, 170))
        else:
            d.polygon([(10, 6), (10, 26), (24, 16)], fill=(40, 90, 170))
            if bar:
                d.rectangle((25, 6, 28, 26), fill=(40, 90, 170))
    return draw


def page(d, s):
    d.rectangle((8, 3, 24, 29), fill="white", outline="black")


def fit(kind):
    def draw(d, s):
        page(d, s)
        if kind in ("width", "both"):
            d.line((2, 16, 30, 16), fill=(200, 30, 30), width=2)
        if kind in ("height", "both"):
            d.line((16, 1, 16, 31), fill=(200, 30, 30), width=2)
    return draw


def open_icon(d, s):
    d.polygon([(2, 10), (12, 10), (14, 13), (28, 13), (28, 27), (2, 27)], fill=(230, 190, 60),
              outline="black")


def goto_icon(d, s):
    page(d, s)
    d.text((11, 8), "#", font=font(14), fill="black")


def delete_icon(d, s):
    page(d, s)
    d.line((9, 8, 23, 24), fill=(200, 20, 20), width=3)
    d.line((23, 8, 9, 24), fill=(200, 20, 20), width=3)


def about_icon(d, s):
    d.ellipse((3, 3, 29, 29), fill=(40, 90, 170))
    d.text((13, 6), "i", font=font(18), fill="white")


def orientation(kind):
    def draw(d, s):
        if kind == "portrait":
            d.rectangle((9, 3, 23, 29), fill="white", outline="black")
        else:
            d.rectangle((3, 9, 29, 23), fill="white", outline="black")
    return draw


OUT.mkdir(exist_ok=True)
for name, draw in (("first", arrow("left", True)), ("previous", arrow("left", False)),
                   ("next", arrow("right", False)), ("last", arrow("right", True)),
                   ("fitwidth", fit("width")), ("fitheight", fit("height")),
                   ("fitpage", fit("both")), ("open", open_icon), ("goto", goto_icon),
                   ("delete", delete_icon), ("about", about_icon),
                   ("portrait", orientation("portrait")), ("landscape", orientation("landscape"))):
    icon(name, draw)
printer("EZ2IMAGE", "BZB2/EZ2", (200, 205, 215), False)
printer("EZ4IMAGE", "EZ4", (170, 185, 205), True)
printer("CITIZEN521", "CLP-521", (230, 225, 205), True)
for name, draw in (("print", print_icon), ("setup", setup_icon), ("save", save_icon),
                   ("zoomin", zoom("+")), ("zoomout", zoom("-")), ("exit", exit_icon),
                   ("ok", ok_icon), ("cancel", cancel_icon), ("MAINICON", main_icon)):
    icon(name, draw)
icon("port", port_icon, 16)

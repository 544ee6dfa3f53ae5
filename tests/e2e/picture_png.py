#!/usr/bin/python3
# picture_png.py -- raw RGB screenshots to small PNG files and back, for the README's pictures.
#
#   picture_png.py write RAW WIDTH HEIGHT OUT.png   a palette PNG where the picture has at most
#                                                  256 colours (the game's always has), else RGB
#   picture_png.py read IN.png OUT.raw             the PNG's pixels as raw RGB; prints "WIDTH HEIGHT"
#
# The same pixels always give the same bytes: the palette is the picture's colours in sorted
# order, and Pillow writes no time or other varying chunk. Run with Debian's Python, which has
# Pillow (python3-pil).
import sys

from PIL import Image


def write(raw_path, width, height, out_path):
    with open(raw_path, "rb") as raw:
        rgb = raw.read()
    if len(rgb) != width * height * 3:
        sys.exit("%s holds %d bytes, not %d x %d RGB" % (raw_path, len(rgb), width, height))
    image = Image.frombytes("RGB", (width, height), rgb)
    colours = image.getcolors(256)  # None when there are more
    if colours is not None:
        palette = sorted(colour for _, colour in colours)
        index = {colour: i for i, colour in enumerate(palette)}
        paletted = Image.new("P", (width, height))
        paletted.putpalette([channel for colour in palette for channel in colour])
        paletted.putdata([index[pixel] for pixel in image.getdata()])
        image = paletted
    image.save(out_path, "PNG", optimize=True)


def read(png_path, raw_path):
    with Image.open(png_path) as image:
        image.load()
        rgb = image.convert("RGB")
    with open(raw_path, "wb") as raw:
        raw.write(rgb.tobytes())
    print(rgb.width, rgb.height)


if __name__ == "__main__":
    if len(sys.argv) == 6 and sys.argv[1] == "write":
        write(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5])
    elif len(sys.argv) == 4 and sys.argv[1] == "read":
        read(sys.argv[2], sys.argv[3])
    else:
        sys.exit("usage: picture_png.py write RAW WIDTH HEIGHT OUT.png | read IN.png OUT.raw")

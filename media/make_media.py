#!/usr/bin/env python3
"""make_media.py -- draws blastboard's six 32 x 32 images and its menu icons (standard library only).

Colours the real-window tests rely on (x, y inside the 32 x 32 image):
  siro.png    white cell, RGB: (2..29, 2..29) flat (255,255,255); 1-px edge (200,200,200)
  aka.png     red cell,   RGB: (2..29, 2..29) flat (220,40,40);   1-px edge (150,25,25)
  ao.png      blue cell,  RGB: (2..29, 2..29) flat (40,80,220);   1-px edge (25,50,150)
  kasoru.png  cursor,     RGBA: a frame 3 px wide (x or y in 0..2 or 29..31) of opaque
              (255,220,0); every other pixel fully transparent
  sp.png      player 1's bomb, RGBA: opaque band at (9..23, 15..18), (16,16) = (235,30,30)
  sp2.png     player 2's bomb, RGBA: opaque band at (9..23, 15..18), (16,16) = (0,200,255)
The cell images hold no pure-black pixel (it would be left out when drawn).

The menu icons, icons/<n>x<n>.png for n in IconSizes, show player 1's bomb on a white board
cell with rounded corners (RGBA, transparent outside the cell); they are installed into the
hicolor icon theme and never read by the game. icons/blastboard.ico holds the same picture in
IcoSizes for the Windows build, which puts it into blastboard.exe as its icon.
Run it with no argument to rewrite the images next to this script.
"""

import os
import struct
import sys
import zlib

Size = 32

CellCentre = {"siro": (255, 255, 255), "aka": (220, 40, 40), "ao": (40, 80, 220)}
CellEdge = {"siro": (200, 200, 200), "aka": (150, 25, 25), "ao": (25, 50, 150)}
CursorColour = (255, 220, 0)
# Player: (body, band, highlight)
BombColours = {
    "sp": ((70, 12, 12), (235, 30, 30), (150, 70, 70)),
    "sp2": ((14, 24, 80), (0, 200, 255), (80, 100, 170)),
}
FuseColour = (190, 160, 110)
SparkColour = (255, 235, 120)
IconSizes = (48, 64, 128, 256)
IcoSizes = (16, 24, 32, 48, 64, 256)
IconSamples = 4  # sample points per pixel along each axis, for smooth edges


def Chunk(Kind, Data):
    Body = Kind + Data
    return struct.pack(">I", len(Data)) + Body + struct.pack(">I", zlib.crc32(Body) & 0xFFFFFFFF)


def EncodePng(Rows, HasAlpha):
    """Rows: equally long lists of (r,g,b) or (r,g,b,a) tuples, top row first."""
    ColourType = 6 if HasAlpha else 2
    Raw = bytearray()
    for Row in Rows:
        Raw.append(0)  # filter: none
        for Pixel in Row:
            Raw.extend(Pixel)
    Header = struct.pack(">IIBBBBB", len(Rows[0]), len(Rows), 8, ColourType, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + Chunk(b"IHDR", Header)
            + Chunk(b"IDAT", zlib.compress(bytes(Raw), 9)) + Chunk(b"IEND", b""))


def Cell(Name):
    Centre, Edge = CellCentre[Name], CellEdge[Name]
    # A soft bevel between edge and centre: one ring halfway between them.
    Ring = tuple((a + b) // 2 for a, b in zip(Centre, Edge))
    Rows = []
    for Y in range(Size):
        Row = []
        for X in range(Size):
            Depth = min(X, Y, Size - 1 - X, Size - 1 - Y)
            Row.append(Edge if Depth == 0 else Ring if Depth == 1 else Centre)
        Rows.append(Row)
    return Rows


def Cursor():
    Clear = (0, 0, 0, 0)
    Solid = CursorColour + (255,)
    return [[Solid if min(X, Y, Size - 1 - X, Size - 1 - Y) < 3 else Clear for X in range(Size)]
            for Y in range(Size)]


def Coverage(X, Y, Inside):
    """Share of the pixel's 4 x 4 sample points for which Inside(sx, sy) holds."""
    Hits = 0
    for Sy in range(4):
        for Sx in range(4):
            if Inside(X + (Sx + 0.5) / 4, Y + (Sy + 0.5) / 4):
                Hits += 1
    return Hits / 16


def Bomb(Name):
    Body, Band, Highlight = BombColours[Name]
    Cx, Cy, Radius = 16.0, 17.5, 11.0

    def InBody(Sx, Sy):
        return (Sx - Cx) ** 2 + (Sy - Cy) ** 2 <= Radius ** 2

    def OnFuse(Sx, Sy):
        # A short diagonal cord from the top of the body up to the right.
        T = (Sx - 16.0)
        return 0 <= T <= 7 and abs((Sy - 7.0) + T * 0.75) <= 0.9

    def InSpark(Sx, Sy):
        return (Sx - 24.0) ** 2 + (Sy - 1.8) ** 2 <= 2.2 ** 2

    Rows = []
    for Y in range(Size):
        Row = []
        for X in range(Size):
            Colour, Alpha = (0, 0, 0), 0.0
            Fuse = Coverage(X, Y, OnFuse)
            if Fuse:
                Colour, Alpha = FuseColour, Fuse
            Spark = Coverage(X, Y, InSpark)
            if Spark:
                Colour, Alpha = SparkColour, max(Alpha, Spark)
            Cover = Coverage(X, Y, InBody)
            if Cover:
                if 15 <= Y <= 18 and 9 <= X <= 23:
                    Colour = Band
                elif (X - 11.5) ** 2 + (Y - 11.5) ** 2 <= 2.3 ** 2:
                    Colour = Highlight
                else:
                    Colour = Body
                Alpha = max(Alpha, Cover)
            Level = int(round(Alpha * 255))
            Row.append(Colour + (Level,) if Level else (0, 0, 0, 0))
        Rows.append(Row)
    return Rows


def IconPoint(X, Y):
    """The colour (r, g, b, alpha 0..1) of the icon at (X, Y), in the 32 x 32 units of the
    game's own images: the bomb of sp.png, drawn smooth, on a white cell with rounded corners."""
    Body, Band, Highlight = BombColours["sp"]
    # Bomb: the shapes of Bomb(), with pixel (x, y) there covering [x, x + 1) here.
    if (X - 16.0) ** 2 + (Y - 17.5) ** 2 <= 11.0 ** 2:
        if 15.0 <= Y < 19.0 and 9.0 <= X < 24.0:
            return Band + (1.0,)
        if (X - 12.0) ** 2 + (Y - 12.0) ** 2 <= 2.3 ** 2:
            return Highlight + (1.0,)
        return Body + (1.0,)
    if (X - 24.0) ** 2 + (Y - 1.8) ** 2 <= 2.2 ** 2:
        return SparkColour + (1.0,)
    if 0 <= X - 16.0 <= 7 and abs((Y - 7.0) + (X - 16.0) * 0.75) <= 0.9:
        return FuseColour + (1.0,)
    # Cell: a square from 1 to 31 with corners of radius 4; Depth is how far inside it the
    # point lies, which picks the edge, the bevel ring or the centre as in Cell().
    Radius = 4.0
    Dx = abs(X - 16.0) - (15.0 - Radius)
    Dy = abs(Y - 16.0) - (15.0 - Radius)
    Outside = (max(Dx, 0.0) ** 2 + max(Dy, 0.0) ** 2) ** 0.5 + min(max(Dx, Dy), 0.0) - Radius
    if Outside > 0:
        return (0, 0, 0, 0.0)
    Depth = -Outside
    if Depth < 1.0:
        return CellEdge["siro"] + (1.0,)
    if Depth < 2.0:
        return tuple((a + b) // 2 for a, b in zip(CellCentre["siro"], CellEdge["siro"])) + (1.0,)
    return CellCentre["siro"] + (1.0,)


def Icon(Pixels):
    """The menu icon, Pixels x Pixels: each pixel is the mean of IconSamples^2 points, the
    colours weighted by their alpha so that edges fade out instead of darkening."""
    Scale = 32.0 / Pixels
    Step = 1.0 / IconSamples
    Rows = []
    for Y in range(Pixels):
        Row = []
        for X in range(Pixels):
            Sum = [0.0, 0.0, 0.0, 0.0]
            for Sy in range(IconSamples):
                for Sx in range(IconSamples):
                    R, G, B, A = IconPoint((X + (Sx + 0.5) * Step) * Scale,
                                           (Y + (Sy + 0.5) * Step) * Scale)
                    Sum[0] += R * A
                    Sum[1] += G * A
                    Sum[2] += B * A
                    Sum[3] += A
            if Sum[3] == 0:
                Row.append((0, 0, 0, 0))
            else:
                Row.append(tuple(int(round(C / Sum[3])) for C in Sum[:3])
                           + (int(round(Sum[3] * 255 / IconSamples ** 2)),))
        Rows.append(Row)
    return Rows


def IconDib(Rows):
    """One icon image as Windows keeps it in a .ico: a 32-bit BGRA bitmap of twice the height
    (the colour rows, then the 1-bit mask where set bits are transparent), bottom row first."""
    Pixels = len(Rows)
    MaskStride = ((Pixels + 31) // 32) * 4
    Colour = bytearray()
    Mask = bytearray()
    for Row in reversed(Rows):
        MaskRow = bytearray(MaskStride)
        for X, (R, G, B, A) in enumerate(Row):
            Colour.extend((B, G, R, A))
            if A == 0:
                MaskRow[X // 8] |= 0x80 >> (X % 8)
        Mask.extend(MaskRow)
    Header = struct.pack("<IiiHHIIiiII", 40, Pixels, 2 * Pixels, 1, 32, 0, len(Colour) + len(Mask),
                         0, 0, 0, 0)
    return Header + bytes(Colour) + bytes(Mask)


def EncodeIco(Pictures):
    """Pictures: {size: rows}. The 256 px image is kept as PNG (as Windows' own icons do), the
    smaller ones as bitmaps, which every icon reader takes."""
    Images = []
    for Pixels in sorted(Pictures):
        Rows = Pictures[Pixels]
        Images.append((Pixels, EncodePng(Rows, True) if Pixels >= 256 else IconDib(Rows)))
    Offset = 6 + 16 * len(Images)
    Directory = struct.pack("<HHH", 0, 1, len(Images))
    for Pixels, Data in Images:
        Side = Pixels if Pixels < 256 else 0  # 0 stands for 256
        Directory += struct.pack("<BBBBHHII", Side, Side, 0, 0, 1, 32, len(Data), Offset)
        Offset += len(Data)
    return Directory + b"".join(Data for _, Data in Images)


def Main():
    Folder = os.path.dirname(os.path.abspath(__file__))
    Images = {Name + ".png": EncodePng(Cell(Name), False) for Name in CellCentre}
    Images["kasoru.png"] = EncodePng(Cursor(), True)
    for Name in BombColours:
        Images[Name + ".png"] = EncodePng(Bomb(Name), True)
    os.makedirs(os.path.join(Folder, "icons"), exist_ok=True)
    Pictures = {Pixels: Icon(Pixels) for Pixels in sorted(set(IconSizes) | set(IcoSizes))}
    for Pixels in IconSizes:
        Name = os.path.join("icons", "%dx%d.png" % (Pixels, Pixels))
        Images[Name] = EncodePng(Pictures[Pixels], True)
    Images[os.path.join("icons", "blastboard.ico")] = EncodeIco(
        {Pixels: Pictures[Pixels] for Pixels in IcoSizes})
    for FileName, Data in sorted(Images.items()):
        with open(os.path.join(Folder, FileName), "wb") as Out:
            Out.write(Data)
    return 0


if __name__ == "__main__":
    sys.exit(Main())

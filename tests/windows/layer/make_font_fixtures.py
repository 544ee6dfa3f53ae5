#!/usr/bin/env python3
"""make_font_fixtures.py -- stand-ins for the Windows system faces, made from DejaVu.

    make_font_fixtures.py DEJAVU_FOLDER OUT_FOLDER

Each stand-in is a DejaVu face under another family name (the name table rewritten), so that a
test can tell which file the text face came from without Windows' own fonts:
  msgothic.ttc                   MS UI Gothic (proportional), MS Gothic (fixed, but not declared
                                 so, like a face whose full-width characters are wider), MS PGothic
  msgothic-without-gothic.ttc    MS UI Gothic and MS PGothic only
  consolab.ttf, consola.ttf      Consolas Bold and regular (DejaVu Sans Mono Bold and Book)
  courbd.ttf, cour.ttf           Courier New Bold and regular
  proportional.ttf               Courier New Bold from DejaVu Sans Bold: not fixed-pitch
  DejaVuSansMono-Bold.ttf        the shipped face, as it is
"""
import os
import shutil
import struct
import sys


def read_tables(path):
    with open(path, "rb") as f:
        data = f.read()
    count = struct.unpack(">H", data[4:6])[0]
    tables = {}
    for i in range(count):
        tag, _, offset, length = struct.unpack(">4sIII", data[12 + 16 * i : 28 + 16 * i])
        tables[tag] = data[offset : offset + length]
    return data[:4], tables


def name_table(family, style):
    """A format-0 name table with Windows Unicode English names only."""
    names = [
        (1, family),
        (2, style),
        (3, family + " " + style + " fixture"),
        (4, family if style in ("Regular", "Book") else family + " " + style),
        (6, (family + "-" + style).replace(" ", "")),
    ]
    records, strings = b"", b""
    for name_id, text in names:
        encoded = text.encode("utf-16-be")
        records += struct.pack(">6H", 3, 1, 0x409, name_id, len(encoded), len(strings))
        strings += encoded
    return struct.pack(">3H", 0, len(names), 6 + len(records)) + records + strings


def face(path, family, style, declare_fixed=None):
    version, tables = read_tables(path)
    tables = dict(tables)
    tables[b"name"] = name_table(family, style)
    if declare_fixed is not None:
        post = bytearray(tables[b"post"])
        post[12:16] = struct.pack(">I", 1 if declare_fixed else 0)
        tables[b"post"] = bytes(post)
    return version, tables


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def directory(version, tables, offsets):
    count = len(tables)
    power = 1 << (count.bit_length() - 1)
    out = version + struct.pack(
        ">4H", count, power * 16, power.bit_length() - 1, (count - power) * 16)
    for tag in sorted(tables):
        out += struct.pack(">4sIII", tag, checksum(tables[tag]), offsets[tag], len(tables[tag]))
    return out


def write_fonts(path, faces):
    """One face: a plain font file; several: a collection, each face with tables of its own."""
    collection = len(faces) > 1
    header = 12 + 4 * len(faces) if collection else 0
    directory_sizes = [12 + 16 * len(tables) for _, tables in faces]
    at = header + sum(directory_sizes)
    body, all_offsets = b"", []
    for _, tables in faces:
        offsets = {}
        for tag in sorted(tables):
            body += b"\0" * (-(at + len(body)) % 4)
            offsets[tag] = at + len(body)
            body += tables[tag]
        all_offsets.append(offsets)
    out = b""
    if collection:
        starts, start = [], header
        for size in directory_sizes:
            starts.append(start)
            start += size
        out += b"ttcf" + struct.pack(">HHI", 1, 0, len(faces))
        out += struct.pack(">%dI" % len(faces), *starts)
    for (version, tables), offsets in zip(faces, all_offsets):
        out += directory(version, tables, offsets)
    with open(path, "wb") as f:
        f.write(out + body)


def main():
    dejavu, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    sans = os.path.join(dejavu, "DejaVuSans.ttf")
    sans_bold = os.path.join(dejavu, "DejaVuSans-Bold.ttf")
    mono = os.path.join(dejavu, "DejaVuSansMono.ttf")
    mono_bold = os.path.join(dejavu, "DejaVuSansMono-Bold.ttf")
    ui, pgothic = face(sans, "MS UI Gothic", "Regular"), face(sans, "MS PGothic", "Regular")
    write_fonts(os.path.join(out, "msgothic.ttc"),
                [ui, face(mono, "MS Gothic", "Regular", declare_fixed=False), pgothic])
    write_fonts(os.path.join(out, "msgothic-without-gothic.ttc"), [ui, pgothic])
    write_fonts(os.path.join(out, "consolab.ttf"), [face(mono_bold, "Consolas", "Bold")])
    write_fonts(os.path.join(out, "consola.ttf"), [face(mono, "Consolas", "Regular")])
    write_fonts(os.path.join(out, "courbd.ttf"), [face(mono_bold, "Courier New", "Bold")])
    write_fonts(os.path.join(out, "cour.ttf"), [face(mono, "Courier New", "Regular")])
    write_fonts(os.path.join(out, "proportional.ttf"), [face(sans_bold, "Courier New", "Bold")])
    shutil.copyfile(mono_bold, os.path.join(out, "DejaVuSansMono-Bold.ttf"))


if __name__ == "__main__":
    main()

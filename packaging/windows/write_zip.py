#!/usr/bin/env python3
"""write_zip.py -- writes a zip of the named files in the order given, each with the one time
stamp given and no extra fields (no owners, no access times), so that the same files always
give the same zip, byte for byte.

    write_zip.py OUT.zip "YYYY-MM-DD HH:MM:SS" FOLDER NAME...

NAME is a path relative to FOLDER, with forward slashes; it is also the name in the zip.
"""

import os
import sys
import zipfile


def Main(Arguments):
    if len(Arguments) < 4:
        sys.stderr.write(__doc__)
        return 2
    Out, Stamp, Folder, Names = Arguments[0], Arguments[1], Arguments[2], Arguments[3:]
    Date, Time = Stamp.split(" ")
    DateTime = tuple(int(Part) for Part in Date.split("-") + Time.split(":"))
    with zipfile.ZipFile(Out, "w") as Zip:
        for Name in Names:
            Path = os.path.join(Folder, Name)
            Info = zipfile.ZipInfo(Name, DateTime)
            Info.compress_type = zipfile.ZIP_DEFLATED
            # Unix permissions, so that unzip keeps the exe executable; the umask has no say.
            Info.create_system = 3
            Mode = 0o755 if os.stat(Path).st_mode & 0o100 else 0o644
            Info.external_attr = (0o100000 | Mode) << 16
            with open(Path, "rb") as File:
                Zip.writestr(Info, File.read(), compresslevel=9)
    return 0


if __name__ == "__main__":
    sys.exit(Main(sys.argv[1:]))

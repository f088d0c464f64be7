#!/usr/bin/python3
"""Writes a zip anew so that the same contents give the same bytes: entries
sorted by name, every date that of SOURCE_DATE_EPOCH, programs under bin/
mode 755 and the rest 644, made on no particular machine.

    repack.py IN.zip OUT.zip
"""

import os
import sys
import time
import zipfile


def main(argv):
    source, out = argv[1:3]
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH", "0"))
    date_time = max(time.gmtime(epoch)[:6], (1980, 1, 1, 0, 0, 0))
    with zipfile.ZipFile(source) as old:
        entries = {info.filename: old.read(info) for info in old.infolist() if not info.is_dir()}
    with zipfile.ZipFile(out, "w") as archive:
        for name in sorted(entries):
            info = zipfile.ZipInfo(name, date_time)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 3
            mode = 0o755 if "/bin/" in name else 0o644
            info.external_attr = (0o100000 | mode) << 16
            archive.writestr(info, entries[name], compresslevel=9)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

"""Cuts a window out of a screen dump and writes it as PNG:
dialog_picture.py DUMP.xwd OUT.png LEFT TOP WIDTH HEIGHT"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import pictures  # noqa: E402

dump, out = sys.argv[1], sys.argv[2]
region = tuple(int(v) for v in sys.argv[3:7])
with open(dump, "rb") as f:
    pictures.read_xwd(f.read(), region).write_png(out)

#!/usr/bin/python3
"""Whether two workbooks hold the same cells: every sheet, in order, each
cell's value, type and number format (read by openpyxl), and each sheet's
dimension, frozen pane and filter (from its XML).

Usage: compare_workbooks.py EXPECTED.xlsx ACTUAL.xlsx [ARCHIVE]
  (exit 0: the same; 1: not, with the first difference)
ARCHIVE: the archive's path as the actual workbook names it, where the
expected one may name the same archive by another path.
"""

import itertools
import re
import sys
import zipfile

import openpyxl

SHEET_PROPERTIES = re.compile(rb"<dimension [^>]*>|<pane [^>]*>|<autoFilter [^>]*>")
ARCHIVE_LABEL = "Архивный файл"


def items(path, archive=None):
    with zipfile.ZipFile(path) as z:
        for name in sorted(n for n in z.namelist() if n.startswith("xl/worksheets/sheet")):
            yield (name,) + tuple(SHEET_PROPERTIES.findall(z.read(name)))
    # Read-only: streamed, a full-size sheet in seconds.
    wb = openpyxl.load_workbook(path, read_only=True)
    for ws in wb.worksheets:
        yield ("sheet", ws.title)
        for row in ws.iter_rows():
            label = None
            for c in row:
                if c.value is not None:
                    value = archive if archive is not None and label == ARCHIVE_LABEL else c.value
                    yield (ws.title, c.row, c.column, value, c.data_type, c.number_format)
                label = c.value
    wb.close()


def main(expected, actual, archive=None):
    compared = 0
    for a, b in itertools.zip_longest(items(expected, archive), items(actual)):
        if a != b:
            print("workbooks differ: %r in %s, %r in %s" % (a, expected, b, actual))
            return 1
        compared += 1
    print("same cells: %d compared" % compared)
    return 0


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        print(__doc__.strip(), file=sys.stderr)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))

#!/usr/bin/python3
"""Whether two workbooks hold the same cells: every sheet, in order, each
cell's value, type and number format, the frozen panes and the filter.

Usage: compare_workbooks.py EXPECTED.xlsx ACTUAL.xlsx   (exit 0: the same; 1: not, with the first difference)
"""

import sys

import openpyxl


def cells(path):
    wb = openpyxl.load_workbook(path)
    for ws in wb.worksheets:
        yield ("sheet", ws.title, ws.max_row, ws.max_column, ws.freeze_panes, ws.auto_filter.ref)
        for row in ws.iter_rows():
            for c in row:
                yield (ws.title, c.coordinate, c.value, c.data_type, c.number_format)


def main(expected, actual):
    compared = 0
    for a, b in zip(cells(expected), cells(actual)):
        if a != b:
            print("workbooks differ: %r in %s, %r in %s" % (a, expected, b, actual))
            return 1
        compared += 1
    if sum(1 for _ in cells(expected)) != sum(1 for _ in cells(actual)):
        print("workbooks differ in their number of cells")
        return 1
    print("same cells: %d compared" % compared)
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))

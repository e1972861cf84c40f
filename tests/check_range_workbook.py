#!/usr/bin/python3
"""A range's workbook read back against the whole archive's: every frame row
is the whole workbook's row of the same frame number, in order; the summary
gives the range and counts its rows; the range is a real part of the archive.
Prints the range's frames and times.

Usage: check_range_workbook.py WHOLE.xlsx RANGE.xlsx
"""

import sys

import openpyxl


def main(whole_path, range_path):
    whole = [tuple(c.value for c in r) for r in openpyxl.load_workbook(whole_path, read_only=True)["Архив"].iter_rows()]
    book = openpyxl.load_workbook(range_path, read_only=True)
    rows = [tuple(c.value for c in r) for r in book["Архив"].iter_rows()]
    if rows[0] != whole[0]:
        return "the frame sheet's header differs: %r" % (rows[0],)
    numbers = [r[0] for r in rows[1:]]
    if not numbers:
        return "the range holds no frame"
    if numbers != sorted(numbers) or len(set(numbers)) != len(numbers):
        return "the frame numbers are not in the archive's order"
    for r in rows[1:]:
        if r != whole[1 + r[0]]:
            return "frame %d differs from the whole workbook's: %r against %r" % (r[0], r, whole[1 + r[0]])
    if len(numbers) >= len(whole) - 1:
        return "the range holds every frame of the archive"
    summary = {r[0]: r[1] for r in ([c.value for c in row] for row in book["Сводка"].iter_rows(max_col=2)) if r[0]}
    if summary.get("Кадров в диапазоне") != len(numbers):
        return "the summary counts %r frames, the sheet holds %d" % (summary.get("Кадров в диапазоне"), len(numbers))
    first, last = summary.get("Диапазон с"), summary.get("Диапазон по (не включая)")
    if not (first and last and first <= rows[1][1] and rows[-1][1] < last):
        return "the range %r to %r does not hold its frames' times" % (first, last)
    print("%d frames, %d to %d, %s to %s" % (len(numbers), numbers[0], numbers[-1], first, last))
    return None


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    fault = main(sys.argv[1], sys.argv[2])
    if fault:
        sys.exit("check_range_workbook: " + fault)

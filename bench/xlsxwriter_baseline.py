#!/usr/bin/python3
"""The benchmark's reference: the frame sheet of flowarc's workbook written
by Python's xlsxwriter module (Debian's python3-xlsxwriter) in its
constant-memory mode, the same cells with the same formats, from the same
archive. Decoding the archive here is a small part of its time.

Usage: xlsxwriter_baseline.py ARCHIVE OUT.xlsx
"""

import datetime
import math
import struct
import sys

import xlsxwriter

HEADER = ("Кадр", "Дата и время", "Расход объемный", "Ошибка старш.", "Ошибка младш.", "Статус", "Единицы")
EPOCH = datetime.datetime(1899, 12, 30)


def main(archive_path, out_path):
    with open(archive_path, "rb") as f:
        data = f.read()
    length = struct.unpack_from("<H", data, 2)[0]
    held = min(max(0, (len(data) - 1) // length - 1), 131071) if length else 0
    wb = xlsxwriter.Workbook(out_path, {"constant_memory": True})
    ws = wb.add_worksheet("Архив")
    bold = wb.add_format({"bold": True})
    stamp = wb.add_format({"num_format": "dd.mm.yyyy hh:mm:ss"})
    flow_format = wb.add_format({"num_format": "0.000000"})
    text = wb.add_format({"num_format": "@"})
    ws.freeze_panes(1, 0)
    ws.autofilter(0, 0, held, 6)
    for c, h in enumerate(HEADER):
        ws.write_string(0, c, h, bold)
    frame = struct.Struct("<BBBBBxHfHHHH")
    for i in range(held):
        hour, minute, sec, day, month, year, flow, hi, lo, state, unit = frame.unpack_from(data, length * (i + 1) + 1)
        row = i + 1
        ws.write_number(row, 0, i)
        try:
            when = datetime.datetime(year, month, day, hour, minute, sec)
            ws.write_number(row, 1, (when - EPOCH).total_seconds() / 86400, stamp)
        except ValueError:
            pass
        if math.isfinite(flow):
            ws.write_number(row, 2, flow, flow_format)
        else:
            ws.write_string(row, 2, ("-" if math.copysign(1, flow) < 0 else "+") + ("NAN" if math.isnan(flow) else "INF"))
        ws.write_string(row, 3, "0x%04x" % hi, text)
        ws.write_string(row, 4, "0x%04x" % lo, text)
        ws.write_string(row, 5, "0x%04x" % state, text)
        ws.write_number(row, 6, unit)
    wb.close()


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])

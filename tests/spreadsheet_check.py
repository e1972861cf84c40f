#!/usr/bin/python3
"""The workbook and the CSV file flowarc-cli writes, read back by readers of
its own: openpyxl for the workbook, Python's csv module for the CSV file.
The archives are made here from the byte layout, and every expected cell and
aggregate is written out by hand below.

Usage: spreadsheet_check.py FLOWARC_CLI
"""

import csv
import datetime
import json
import math
import os
import struct
import subprocess
import sys
import tempfile
import unittest

import openpyxl

CLI = None


def f32(x):
    """The float32 nearest to x, as the double the workbook must hold."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


def bits(b):
    return struct.unpack("<f", struct.pack("<I", b))[0]


def frame_bytes(length, when, flow_bits, hi=0, lo=0, state=0, unit=0):
    """One frame of the archive's layout, cut or padded to length bytes."""
    year, month, day, hour, minute, sec = when
    raw = struct.pack("<BBBBBBHIHHHH", hour, minute, sec, day, month, 0, year, flow_bits, hi, lo, state, unit)
    return (raw + bytes(max(0, length - len(raw))))[:length]


def archive(length, frames, tail=b""):
    """Header (L at bytes 2-3) padded to L + 1 bytes, the frames, then tail; the kind 'k' at
    byte 18, over frame 0's minute when L < 18."""
    data = bytearray(length + 1) + b"".join(frames) + tail
    data[2:4] = struct.pack("<H", length)
    data[18] = ord("k")
    return bytes(data)


def run_cli(folder, name, data, *args):
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.write(data)
    done = subprocess.run([CLI, "--quiet", *args, path], capture_output=True)
    return path, done


FLOAT_1E20 = 0x60AD78EC  # 1e20 as float32
# The cases, one frame each, of an archive with L = 24. Columns: date and time,
# flow bits, words (hi, lo, state), unit; then what each reader must see:
# the workbook's timestamp (None: empty), its flow cell, the CSV's timestamp
# and flow texts.
CASES = [
    # ordinary reading
    ((2024, 3, 14, 9, 0, 0), struct.unpack("<I", struct.pack("<f", 12.345678))[0], (0, 0, 0x0001), 3,
     datetime.datetime(2024, 3, 14, 9, 0, 0), f32(12.345678), "2024-03-14 09:00:00", "12.345678"),
    # zero; hex words that look like numbers: 1e5, 8001
    ((2024, 3, 14, 9, 30, 15), 0x00000000, (0x01E5, 0, 0x8001), 3,
     datetime.datetime(2024, 3, 14, 9, 30, 15), 0.0, "2024-03-14 09:30:15", "0"),
    # negative zero; 0e10, 3e8
    ((2024, 3, 14, 10, 15, 0), 0x80000000, (0, 0x0E10, 0x03E8), 3,
     datetime.datetime(2024, 3, 14, 10, 15, 0), 0.0, "2024-03-14 10:15:00", "-0"),
    # NaN, sign bit clear
    ((2024, 3, 14, 10, 45, 0), 0x7FC00000, (0, 0, 0), 3,
     datetime.datetime(2024, 3, 14, 10, 45, 0), "+NAN", "2024-03-14 10:45:00", "nan"),
    # NaN with the sign bit set, a timestamp before the others
    ((2024, 3, 13, 23, 59, 59), 0xFFFFFFFF, (0, 0, 0), 4,
     datetime.datetime(2024, 3, 13, 23, 59, 59), "-NAN", "2024-03-13 23:59:59", "nan"),
    # +infinity; 30 February: an invalid date
    ((2024, 2, 30, 12, 0, 0), 0x7F800000, (0, 0, 0), 4, None, "+INF", "", "inf"),
    # -infinity; an error word
    ((2024, 3, 15, 0, 0, 0), 0xFF800000, (0, 0x0001, 0), 4,
     datetime.datetime(2024, 3, 15, 0, 0, 0), "-INF", "2024-03-15 00:00:00", "-inf"),
    # a large value: the float's exact value, not its six-decimal text
    ((2024, 3, 15, 0, 20, 0), FLOAT_1E20, (0, 0, 0), 4,
     datetime.datetime(2024, 3, 15, 0, 20, 0), bits(FLOAT_1E20), "2024-03-15 00:20:00", "1e+20"),
    # 29 February of a common year, and hour 25: invalid
    ((2023, 2, 29, 25, 0, 0), struct.unpack("<I", struct.pack("<f", 2.5))[0], (0, 0, 0), 3, None, 2.5, "", "2.5"),
    # a real date before 1900: Excel has no day number for it, so text
    ((1899, 12, 31, 23, 0, 0), struct.unpack("<I", struct.pack("<f", 1.5))[0], (0, 0, 0), 3,
     "31.12.1899 23:00:00", 1.5, "1899-12-31 23:00:00", "1.5"),
    # the smallest subnormal
    ((2024, 3, 14, 9, 59, 59), 0x00000001, (0, 0, 0xFFFF), 3,
     datetime.datetime(2024, 3, 14, 9, 59, 59), bits(1), "2024-03-14 09:59:59", "1e-45"),
]

FRAME_HEADER = ("Кадр", "Дата и время", "Расход объемный", "Ошибка старш.", "Ошибка младш.", "Статус", "Единицы")
CSV_HEADER = ["frame", "timestamp", "izm_flow_v", "izm_flow_v_err_hi", "izm_flow_v_err_lo", "izm_flow_v_state",
              "izm_flow_v_unit"]


def cases_archive():
    frames = [frame_bytes(24, when, fb, *words, unit) for when, fb, words, unit, *_ in CASES]
    # 23 bytes of one more frame: its last byte is not in the file, so it is not held.
    partial = frame_bytes(24, (2024, 3, 14, 11, 0, 0), 0x3F800000, unit=3)[:23]
    return archive(24, frames, partial)


class Workbook(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        path, done = run_cli(cls.dir.name, "cases.arc", cases_archive(), "--format=xlsx,csv")
        assert done.returncode == 0, done.stderr.decode()
        cls.stderr = done.stderr.decode()
        cls.archive_path = path
        cls.wb = openpyxl.load_workbook(os.path.join(cls.dir.name, "cases.xlsx"))
        with open(os.path.join(cls.dir.name, "cases.csv"), "rb") as f:
            cls.csv_bytes = f.read()

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def test_sheets_in_order(self):
        self.assertEqual(self.wb.sheetnames, ["Архив", "Сводка", "По часам", "По суткам"])
        self.assertIn("готово. Имя файла Excel: ", self.stderr)
        self.assertIn("готово. Имя файла CSV: ", self.stderr)

    def test_frame_sheet_layout(self):
        ws = self.wb["Архив"]
        self.assertEqual(tuple(c.value for c in ws[1]), FRAME_HEADER)
        self.assertEqual(ws.freeze_panes, "A2")
        # Only the frames held: the partial frame after them is not a row.
        self.assertEqual(ws.max_row, len(CASES) + 1)
        self.assertEqual(ws.auto_filter.ref, "A1:G%d" % (len(CASES) + 1))
        for column, least in zip("ABCDEFG", (6, 19, 26, 13, 13, 6, 7)):
            self.assertGreaterEqual(ws.column_dimensions[column].width, least, column)

    def test_frame_cells(self):
        ws = self.wb["Архив"]
        for i, (when, fb, words, unit, stamp, flow, _, _) in enumerate(CASES):
            with self.subTest(frame=i):
                row = ws[i + 2]
                self.assertEqual((row[0].value, row[0].data_type), (i, "n"))
                if stamp is None:
                    self.assertIsNone(row[1].value)
                elif isinstance(stamp, str):
                    self.assertEqual((row[1].value, row[1].data_type), (stamp, "s"))
                else:
                    self.assertEqual(row[1].value, stamp)
                    self.assertTrue(row[1].is_date)
                    self.assertEqual(row[1].number_format, "dd.mm.yyyy hh:mm:ss")
                if isinstance(flow, str):
                    self.assertEqual((row[2].value, row[2].data_type), (flow, "s"))
                else:
                    self.assertEqual(row[2].data_type, "n")
                    self.assertIsInstance(row[2].value, (int, float))
                    self.assertEqual(row[2].value, flow)  # the float's exact value
                    self.assertEqual(row[2].number_format, "0.000000")
                for cell, word in zip(row[3:6], words):
                    self.assertEqual((cell.value, cell.data_type, cell.number_format),
                                     ("0x%04x" % word, "s", "@"))
                self.assertEqual((row[6].value, row[6].data_type), (unit, "n"))

    def test_summary(self):
        ws = self.wb["Сводка"]
        rows = [tuple(c.value for c in r) for r in ws.iter_rows(max_col=5)]
        labels = {r[0]: r[1] for r in rows[:8]}
        self.assertEqual(labels["Архивный файл"], self.archive_path)
        self.assertEqual(labels["Длина кадра, байт"], 24)
        self.assertEqual(labels["Кадров в архиве"], 11)
        self.assertEqual(labels["Кадров с верной датой и временем"], 9)
        self.assertEqual(labels["Кадров с неверной датой и временем"], 2)
        self.assertEqual(labels["Первая метка времени"], "31.12.1899 23:00:00")
        self.assertEqual(labels["Последняя метка времени"], datetime.datetime(2024, 3, 15, 0, 20, 0))
        self.assertEqual(labels["Кадров с ненулевым словом ошибки"], 3)
        self.assertEqual(rows[9], ("Единицы", "Кадров", "Минимум", "Среднее", "Максимум"))
        # Unit 3: frames 0-3, 8-10; NaN left out of the figures. Unit 4: only 1e20 is finite.
        unit3 = [f32(12.345678), 0.0, -0.0, 2.5, 1.5, bits(1)]
        self.assertEqual(rows[10], (3, 7, 0.0, sum(unit3) / 6, f32(12.345678)))
        self.assertEqual(rows[11], (4, 4, bits(FLOAT_1E20), bits(FLOAT_1E20), bits(FLOAT_1E20)))
        self.assertEqual(len(rows), 12)

    def periods(self, name):
        ws = self.wb[name]
        self.assertEqual(ws.freeze_panes, "A2")
        return [tuple(c.value for c in r) for r in ws.iter_rows(max_col=7)]

    def test_hours(self):
        rows = self.periods("По часам")
        self.assertEqual(rows[0], ("Начало часа", "Единицы", "Кадров", "Кадров с ошибкой", "Минимум", "Среднее",
                                   "Максимум"))
        t = datetime.datetime
        big = bits(FLOAT_1E20)
        self.assertEqual(rows[1:], [
            ("31.12.1899 23:00:00", 3, 1, 0, 1.5, 1.5, 1.5),
            (t(2024, 3, 13, 23), 4, 1, 0, None, None, None),  # NaN alone: no figures
            (t(2024, 3, 14, 9), 3, 3, 1, 0.0, (f32(12.345678) + 0.0 + bits(1)) / 3, f32(12.345678)),
            (t(2024, 3, 14, 10), 3, 2, 1, 0.0, 0.0, 0.0),
            (t(2024, 3, 15, 0), 4, 2, 1, big, big, big),
        ])
        self.assertEqual(self.wb["По часам"]["A3"].number_format, "dd.mm.yyyy hh:mm")

    def test_days(self):
        rows = self.periods("По суткам")
        self.assertEqual(rows[0][0], "Начало суток")
        t = datetime.datetime
        big = bits(FLOAT_1E20)
        day14 = [f32(12.345678), 0.0, -0.0, bits(1)]
        self.assertEqual(rows[1:], [
            ("31.12.1899 00:00:00", 3, 1, 0, 1.5, 1.5, 1.5),
            (t(2024, 3, 13), 4, 1, 0, None, None, None),
            (t(2024, 3, 14), 3, 5, 2, 0.0, sum(day14) / 4, f32(12.345678)),
            (t(2024, 3, 15), 4, 2, 1, big, big, big),
        ])
        self.assertEqual(self.wb["По суткам"]["A3"].number_format, "dd.mm.yyyy")

    def test_csv(self):
        self.assertFalse(self.csv_bytes.startswith(b"\xef\xbb\xbf"), "no byte-order mark")
        lines = self.csv_bytes.split(b"\r\n")
        self.assertEqual(lines[-1], b"", "every row ends CR LF")
        self.assertNotIn(b"\n", b"".join(lines))
        rows = list(csv.reader(self.csv_bytes.decode("utf-8").splitlines()))
        self.assertEqual(rows[0], CSV_HEADER)
        self.assertEqual(len(rows), len(CASES) + 1)
        for i, (_, fb, words, unit, _, _, stamp, flow) in enumerate(CASES):
            with self.subTest(frame=i):
                expected = [str(i), stamp, flow] + ["0x%04x" % w for w in words] + [str(unit)]
                self.assertEqual(rows[i + 1], expected)
                value = float(rows[i + 1][2])
                if math.isnan(value):
                    self.assertTrue(math.isnan(bits(fb)))
                else:
                    # Reads back as the same float, sign of zero included.
                    self.assertEqual(struct.pack("<f", value), struct.pack("<I", fb))


class ShortFrames(unittest.TestCase):
    """L = 16: the state word and the unit code lie past the frame and read as zero."""

    def test_fields_past_the_frame_are_zero(self):
        # What would be a longer frame's state and unit are the next frame's first bytes.
        # Frame 0's minute is the header's kind byte, 107: no valid time.
        frames = [frame_bytes(16, (2024, 1, 1, 0, 0, s), 0x40500000, hi=1, lo=2) for s in range(3)]
        with tempfile.TemporaryDirectory() as folder:
            _, done = run_cli(folder, "short.arc", archive(16, frames), "-f", "xlsx,csv")
            self.assertEqual(done.returncode, 0, done.stderr.decode())
            ws = openpyxl.load_workbook(os.path.join(folder, "short.xlsx"))["Архив"]
            self.assertEqual([tuple(c.value for c in r) for r in ws.iter_rows(min_row=2)], [
                (s, datetime.datetime(2024, 1, 1, 0, 0, s) if s else None, 3.25, "0x0001", "0x0002", "0x0000", 0)
                for s in range(3)
            ])
            with open(os.path.join(folder, "short.csv"), newline="") as f:
                rows = list(csv.reader(f))
            self.assertEqual(rows[1:], [[str(s), "2024-01-01 00:00:0%d" % s if s else "", "3.25", "0x0001",
                                         "0x0002", "0x0000", "0"] for s in range(3)])


class Range(unittest.TestCase):
    """--from=2024-03-14 --to=2024-03-15 of the cases: frames 0-3 and 10 by their own times; 4 (the 13th),
    6 and 7 (the 15th) and 9 (1899) lie outside, 5 and 8 have no valid time."""

    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        folder = cls.dir.name
        path, done = run_cli(folder, "cases.arc", cases_archive(), "--format=xlsx,csv")
        assert done.returncode == 0, done.stderr.decode()
        cls.full = {}
        for name in ("cases.xlsx", "cases.csv"):
            with open(os.path.join(folder, name), "rb") as f:
                cls.full[name] = f.read()
        done = subprocess.run([CLI, "--quiet", "-f", "xlsx,csv", "--from=2024-03-14", "--to=2024-03-15", path],
                              capture_output=True)
        assert done.returncode == 0, done.stderr.decode()
        cls.archive_path = path
        cls.folder = folder
        cls.wb = openpyxl.load_workbook(os.path.join(folder, "cases_2024-03-14_2024-03-15.xlsx"))
        cls.full_wb = openpyxl.load_workbook(os.path.join(folder, "cases.xlsx"))

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def test_the_full_outputs_stay_as_they_were(self):
        self.assertEqual(sorted(os.listdir(self.folder)),
                         ["cases.arc", "cases.csv", "cases.xlsx", "cases_2024-03-14_2024-03-15.csv",
                          "cases_2024-03-14_2024-03-15.xlsx"])
        for name, data in self.full.items():
            with open(os.path.join(self.folder, name), "rb") as f:
                self.assertEqual(f.read(), data, name)

    def test_frame_rows_are_the_full_workbooks_under_their_own_numbers(self):
        full = [tuple(c.value for c in r) for r in self.full_wb["Архив"].iter_rows()]
        rows = [tuple(c.value for c in r) for r in self.wb["Архив"].iter_rows()]
        self.assertEqual(rows[0], FRAME_HEADER)
        self.assertEqual(rows[1:], [full[1 + i] for i in (0, 1, 2, 3, 10)])
        self.assertEqual(self.wb["Архив"].auto_filter.ref, "A1:G6")

    def test_summary_covers_the_range(self):
        rows = [tuple(c.value for c in r) for r in self.wb["Сводка"].iter_rows(max_col=5)]
        labels = {r[0]: r[1] for r in rows if r[0] is not None}
        self.assertEqual(labels["Архивный файл"], self.archive_path)
        self.assertEqual(labels["Диапазон с"], datetime.datetime(2024, 3, 14))
        self.assertEqual(labels["Диапазон по (не включая)"], datetime.datetime(2024, 3, 15))
        self.assertEqual(labels["Кадров в архиве"], 11)
        self.assertEqual(labels["Кадров в диапазоне"], 5)
        self.assertEqual(labels["Кадров без верной даты и времени, не вошли"], 2)
        self.assertEqual(labels["Первая метка времени"], datetime.datetime(2024, 3, 14, 9, 0, 0))
        self.assertEqual(labels["Последняя метка времени"], datetime.datetime(2024, 3, 14, 10, 45, 0))
        self.assertEqual(labels["Кадров с ненулевым словом ошибки"], 2)
        unit3 = [f32(12.345678), 0.0, -0.0, bits(1)]
        self.assertEqual(rows[-1], (3, 5, 0.0, sum(unit3) / 4, f32(12.345678)))

    def test_periods_cover_the_range(self):
        rows = [tuple(c.value for c in r) for r in self.wb["По часам"].iter_rows(max_col=7)]
        t = datetime.datetime
        self.assertEqual(rows[1:], [
            (t(2024, 3, 14, 9), 3, 3, 1, 0.0, (f32(12.345678) + 0.0 + bits(1)) / 3, f32(12.345678)),
            (t(2024, 3, 14, 10), 3, 2, 1, 0.0, 0.0, 0.0),
        ])
        days = [tuple(c.value for c in r) for r in self.wb["По суткам"].iter_rows(max_col=7)]
        self.assertEqual([d[:4] for d in days[1:]], [(t(2024, 3, 14), 3, 5, 2)])

    def test_csv_rows_are_the_full_files_under_their_own_numbers(self):
        full = self.full["cases.csv"].split(b"\r\n")
        with open(os.path.join(self.folder, "cases_2024-03-14_2024-03-15.csv"), "rb") as f:
            rows = f.read().split(b"\r\n")
        self.assertEqual(rows, [full[0]] + [full[1 + i] for i in (0, 1, 2, 3, 10)] + [b""])


def volume_archive():
    """Every 10 minutes from 28.02.2024 20:00 to 01.03.2024 02:00 but for a gap
    from 29.02 03:00 to 21:00: code 3 with back-flow, a NaN and an error word;
    code 4 from 29.02 21:00; a frame of code 7, which has no unit."""
    frames = []
    start = datetime.datetime(2024, 2, 28, 20)
    for i in range(0, 30 * 6 + 1):
        when = start + datetime.timedelta(minutes=10 * i)
        if datetime.datetime(2024, 2, 29, 3) < when < datetime.datetime(2024, 2, 29, 21):
            continue
        flow = struct.unpack("<I", struct.pack("<f", ((i * 37) % 23 - 5) / 3.0))[0]
        words = (0, 0, 0)
        if i == 7:
            flow = 0x7FC00000
        if i == 9:
            words = (0, 4, 0)
        unit = 3 if when < datetime.datetime(2024, 2, 29, 21) else 4
        if i == 12:
            unit = 7
        stamp = (when.year, when.month, when.day, when.hour, when.minute, when.second)
        frames.append(frame_bytes(24, stamp, flow, *words, unit))
    return archive(24, frames)


class Volumes(unittest.TestCase):
    """The hour and day sheets' volumes against --summary=json's, of one run's
    units and day start."""

    UNITS = ["--unit=3=м3/ч", "--unit=4=л/с", "--day-start=10"]
    NAMES = {3: ("м3", "Расход, м3/ч"), 4: ("л", "Расход, л/с")}

    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        data = volume_archive()
        path, done = run_cli(cls.dir.name, "vol.arc", data, "-f", "xlsx", *cls.UNITS)
        assert done.returncode == 0, done.stderr.decode()
        cls.wb = openpyxl.load_workbook(os.path.join(cls.dir.name, "vol.xlsx"))
        cls.json = {}
        for period in ("hour", "day"):
            done = subprocess.run([CLI, "--summary=json", "--periods=" + period, *cls.UNITS, path],
                                  capture_output=True)
            assert done.returncode == 0, done.stderr.decode()
            cls.json[period] = json.loads(done.stdout.decode())

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def near(self, cell, value, what):
        self.assertIsInstance(cell, (int, float), what)
        self.assertLessEqual(abs(cell - value), 1e-9 * max(abs(value), 1e-300), "%s: %r, JSON %r" % (what, cell, value))

    def check_volume_cells(self, row, v, what):
        """Columns H to R of a row against a JSON object with the volume's figures."""
        self.near(row[7].value, v["net"], what + " net")
        self.near(row[8].value, v["forward"], what + " forward")
        self.near(row[9].value, v["reverse"], what + " reverse")
        # A duration's number is days; openpyxl reads one formatted [h]:mm as a timedelta.
        for k, name in ((12, "seconds_with_data"), (13, "seconds_without_data")):
            self.assertIsInstance(row[k].value, datetime.timedelta, what)
            self.near(row[k].value.total_seconds(), v[name], what + " " + name)
        for k, fmt in ((7, "0.000"), (8, "0.000"), (9, "0.000"), (12, "[h]:mm"), (13, "[h]:mm")):
            self.assertEqual(row[k].number_format, fmt, what)

    def test_every_period_of_every_code_with_a_unit_as_the_json_gives_it(self):
        for period, sheet in (("hour", "По часам"), ("day", "По суткам")):
            with self.subTest(sheet=sheet):
                ws = self.wb[sheet]
                self.assertEqual([c.value for c in ws[1]][7:], [
                    "Объем", "Прямой объем", "Обратный объем", "Единица объема", "Расход", "С данными, ч:мм",
                    "Без данных, ч:мм", "Минимум с данными", "Время минимума", "Максимум с данными",
                    "Время максимума"])
                rows = {}
                for r in ws.iter_rows(min_row=2):
                    if isinstance(r[0].value, datetime.datetime):
                        rows[(r[0].value, r[1].value)] = r
                listed = self.json[period]["hours" if period == "hour" else "days"]
                self.assertGreater(len(listed), 2)
                for p in listed:
                    key = (datetime.datetime.fromisoformat(p["start"]), p["unit"])
                    self.assertIn(key, rows)
                    row = rows[key]
                    what = "%s %s" % key
                    self.check_volume_cells(row, p, what)
                    self.assertEqual((row[10].value, row[11].value), self.NAMES[p["unit"]], what)
                    if p["min"] is None:
                        self.assertEqual([c.value for c in row[14:18]], [None] * 4, what)
                    else:
                        # The JSON gives a frame's float by its shortest text.
                        self.assertEqual(row[14].value, f32(p["min"]), what)
                        self.assertEqual(row[16].value, f32(p["max"]), what)
                        self.assertEqual(row[15].value, datetime.datetime.fromisoformat(p["min_time"]), what)
                        self.assertEqual(row[17].value, datetime.datetime.fromisoformat(p["max_time"]), what)
                        self.assertEqual(row[15].number_format, "dd.mm.yyyy hh:mm:ss")
                # Code 7 has no unit: its row has no volume.
                sevens = [r for k, r in rows.items() if k[1] == 7]
                self.assertEqual(len(sevens), 1)
                self.assertEqual([c.value for c in sevens[0][7:]], [None] * 11)
                self.assertEqual(len([k for k in rows if k[1] != 7]), len(listed))

    def test_a_total_row_each_code_as_the_json_gives_it(self):
        units = {u["unit"]: u for u in self.json["day"]["units"]}
        self.assertNotIn("volume", units[7])
        for sheet in ("По часам", "По суткам"):
            totals = [r for r in self.wb[sheet].iter_rows(min_row=2) if r[0].value == "Итого"]
            self.assertEqual([r[1].value for r in totals], [3, 4], sheet)
            for r in totals:
                u = units[r[1].value]
                self.check_volume_cells(r, u["volume"], "%s total %d" % (sheet, r[1].value))
                self.assertEqual(r[10].value, u["volume"]["unit"])
                self.assertEqual(r[2].value, u["frames"])
                self.assertEqual(r[4].value, f32(u["min"]))

    def test_days_from_the_day_start_hour_and_the_leap_day_without_frames_for_hours(self):
        t = datetime.datetime
        days = [(r[0].value, r[1].value, r[2].value) for r in self.wb["По суткам"].iter_rows(min_row=2)
                if isinstance(r[0].value, datetime.datetime)]
        self.assertEqual(days[0][0], t(2024, 2, 28, 10))
        self.assertIn((t(2024, 2, 29, 10), 3, 0), days)  # 29.02 10:00 to 01.03 10:00: code 3 until 21:00
        # By construction: 29.02's day holds no frame of code 3 after 03:00, and
        # the gap's hours are listed with no data, every hour's with and
        # without data together making the hour until code 4 takes over.
        hours = {(p["start"], p["unit"]): p for p in self.json["hour"]["hours"]}
        gap = hours[("2024-02-29T12:00:00", 3)]
        self.assertEqual((gap["seconds_with_data"], gap["seconds_without_data"], gap["net"]), (0, 3600, 0))
        self.assertIsNone(gap["min"])
        self.assertEqual(hours[("2024-02-29T12:00:00", 4)]["seconds_without_data"], 0)


class Refusals(unittest.TestCase):
    def test_an_archive_named_like_the_output_is_not_overwritten(self):
        data = archive(24, [frame_bytes(24, (2024, 1, 1, 0, 0, 0), 0x3F800000)])
        for ext, fmt, noun in ((".xlsx", "xlsx", "Файл Excel"), (".csv", "csv", "Файл CSV")):
            with self.subTest(fmt=fmt), tempfile.TemporaryDirectory() as folder:
                path, done = run_cli(folder, "arch" + ext, data, "-f", fmt)
                self.assertEqual(done.returncode, 1)
                self.assertIn('%s "%s" совпадает с архивным файлом: архив не перезаписан' % (noun, path),
                              done.stderr.decode())
                with open(path, "rb") as f:
                    self.assertEqual(f.read(), data)
                self.assertEqual(os.listdir(folder), ["arch" + ext])

    def test_an_output_that_is_a_folder_is_reported(self):
        data = archive(24, [frame_bytes(24, (2024, 1, 1, 0, 0, 0), 0x3F800000)])
        with tempfile.TemporaryDirectory() as folder:
            os.mkdir(os.path.join(folder, "arch.xlsx"))
            path, done = run_cli(folder, "arch.arc", data, "-f", "xlsx,csv")
            self.assertEqual(done.returncode, 1)
            self.assertIn('Не удалось записать файл Excel "%s": это папка, а не файл' %
                          os.path.join(folder, "arch.xlsx"), done.stderr.decode())
            # The CSV is written all the same, and nothing else is left.
            self.assertEqual(sorted(os.listdir(folder)), ["arch.arc", "arch.csv", "arch.xlsx"])


class SummaryJson(unittest.TestCase):
    def test_each_line_is_an_ascii_object_that_reads_back_as_the_names(self):
        data = archive(24, [frame_bytes(24, (2024, 1, 1, 0, 0, s), 0x3F800000, unit=3) for s in range(3)])
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "журнал №2 \U0001F600.arc")
            with open(path, "wb") as f:
                f.write(data)
            missing = os.path.join(folder, "нет.arc")
            done = subprocess.run([CLI, "--summary=json", path, missing], capture_output=True)
            self.assertEqual(done.returncode, 1)
            self.assertTrue(done.stdout.isascii(), done.stdout)
            lines = done.stdout.decode("ascii").splitlines()
            self.assertEqual(len(lines), 2)
            found, gone = (json.loads(line) for line in lines)
            self.assertEqual(found["archive"], path)
            self.assertEqual(found["frames"], 3)
            self.assertEqual(found["first"], "2024-01-01T00:00:00")
            self.assertEqual(gone["archive"], missing)
            self.assertIn("нет такого файла или папки", gone["error"])
            self.assertEqual(gone["reason"], "not_found")

    def test_outputs_tell_each_ones_fate_and_the_message_standard_error_gives(self):
        data = archive(24, [frame_bytes(24, (2024, 1, 1, 0, 0, s), 0x3F800000, unit=3) for s in range(3)])
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "архив.arc")
            with open(path, "wb") as f:
                f.write(data)
            # A folder where the workbook is to go: the table is written, the workbook not.
            os.mkdir(os.path.join(folder, "архив.xlsx"))
            done = subprocess.run([CLI, "--summary=json", "-q", "-f", "table,xlsx", path], capture_output=True)
            self.assertEqual(done.returncode, 1)
            (line,) = done.stdout.decode("ascii").splitlines()
            outputs = json.loads(line)["outputs"]
            self.assertEqual([(o["format"], o["written"], o["reason"]) for o in outputs],
                             [("table", True, None), ("xlsx", False, "unsupported")])
            self.assertEqual(outputs[0]["path"], os.path.join(folder, "архив.txt"))
            self.assertIsNone(outputs[0]["message"])
            self.assertIn(path + ": " + outputs[1]["message"] + "\n", done.stderr.decode())


if __name__ == "__main__":
    CLI = os.path.abspath(sys.argv.pop(1))
    # No units file of the user's reaches the runs.
    config = tempfile.TemporaryDirectory()
    os.environ["XDG_CONFIG_HOME"] = config.name
    unittest.main(verbosity=2)

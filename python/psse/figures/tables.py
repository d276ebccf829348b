"""Reading the CSV files psse writes, strictly: a file that is not as psse writes it is refused
with a FigureInputError that names the file and the line, never drawn as something else."""

import csv
import io
import math
import os
import re

import numpy as np
import pandas as pd


class FigureInputError(Exception):
    """An input file is missing or does not hold what psse writes; the message names it."""


# What pandas reads as a number: the shortest round-trip forms psse writes, inf and -inf, and the
# forms other writers give the same values (1.0, 1e-05). "nan" is no number here: pandas refuses
# it once no text reads as missing, so that a blank field is the only missing value.
_NUMBER = re.compile(r"\s*[-+]?(?:(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?|inf|infinity)\s*",
                     re.IGNORECASE)


def _number_fault(text):
    """What a field that pandas could not read should have been, or None for a number."""
    if text == "":
        return None
    if not _NUMBER.fullmatch(text):
        return "a number"
    if not math.isfinite(float(text)) and "inf" not in text.lower():
        return "a finite number"  # beyond the doubles' range: 1e999
    return None


def read_file(path, what):
    """The bytes of the regular file at path; what says what it should be, for the messages."""
    path = os.fspath(path)
    if os.path.isdir(path):
        raise FigureInputError(f"{path}: is a folder, expected {what}")
    if not os.path.exists(path):
        raise FigureInputError(f"{path}: no such file, expected {what}")
    if not os.path.isfile(path):
        raise FigureInputError(f"{path}: not a regular file, expected {what}")
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError as e:
        raise FigureInputError(f"{path}: cannot be read ({e.strerror or e})") from None


def _line_at(data, offset):
    return data.count(b"\n", 0, offset) + 1


def check_text(path, data, what, ascii_only=False):
    """Refuse bytes no psse file holds: NUL, carriage returns, and text that is not UTF-8
    (ASCII where psse writes nothing else)."""
    for byte, fault in ((b"\0", f"holds a NUL byte: not text, expected {what}"),
                        (b"\r", f"holds a carriage return, expected {what} with \\n line ends")):
        at = data.find(byte)
        if at >= 0:
            raise FigureInputError(f"{path}:{_line_at(data, at)}: {fault}")
    if ascii_only and data.isascii():
        return
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as e:
        raise FigureInputError(f"{path}:{_line_at(data, e.start)}: not UTF-8 text, expected "
                               f"{what}") from None
    if ascii_only:
        at = next(i for i, c in enumerate(text) if ord(c) > 127)
        raise FigureInputError(f"{path}:{text.count(chr(10), 0, at) + 1}: holds {text[at]!r}, "
                               f"expected {what}, which is ASCII text")


def header_problem(found, expected):
    """What is wrong with a header's columns, or None when they are the expected ones."""
    if found == expected:
        return None
    for i, (f, e) in enumerate(zip(found, expected)):
        if f != e:
            return f"column {i + 1} of the header is {f!r}, expected {e!r}"
    if len(found) < len(expected):
        return (f"the header ends after {len(found)} columns, expected {len(expected)} "
                f"({', '.join(expected[len(found):])} missing)")
    return (f"the header has {len(found)} columns, expected {len(expected)} ending with "
            f"{expected[-1]!r}")


class Table:
    """A CSV file of psse's, read and checked for shape: the expected header, then rows of as
    many fields. frame holds the numbers as floats (a blank field as NaN) and the text columns as
    text; line(i) is the file's line of row i, field(i, column) the text psse wrote there."""

    def __init__(self, path, columns, text=(), what="a psse CSV file", quoted=True):
        """quoted: whether psse may quote a field of this file (a folder's name may need it);
        a file of numbers and words alone is ASCII and holds no quote."""
        self.path = os.fspath(path)
        self.columns = list(columns)
        self.what = what
        data = read_file(self.path, what)
        if not data.strip():
            raise FigureInputError(f"{self.path}: empty, expected {what} starting with the "
                                   f"header {','.join(self.columns[:3])},…")
        check_text(self.path, data, what, ascii_only=not quoted)
        quote = data.find(b'"')
        if not quoted and quote >= 0:
            raise FigureInputError(f"{self.path}:{_line_at(data, quote)}: holds a quote, "
                                   f"expected {what}, which quotes nothing")
        self._data = data
        self._records = self._read_records() if quote >= 0 else None
        self._lines = self._check_fields()
        self.frame = self._parse(text)

    # --- shape --------------------------------------------------------------------------

    def _read_records(self):
        """Each record with its first line: fields may be quoted (a folder's name), and a quoted
        field may hold commas or line ends."""
        reader = csv.reader(io.StringIO(self._data.decode("utf-8"), newline=""), strict=True)
        records, start = [], 1
        try:
            for record in reader:
                records.append((start, record))
                start = reader.line_num + 1
        except csv.Error as e:
            raise FigureInputError(f"{self.path}:{reader.line_num}: {e}, expected "
                                   f"{self.what}") from None
        return records

    def _check_fields(self):
        """The line of each row, once the header and every row's field count are right."""
        if self._records is not None:
            header = self._records[0][1]
            lines = np.array([line for line, _ in self._records[1:]], dtype=np.int64)
            counts = np.array([len(fields) for _, fields in self._records[1:]], dtype=np.int64)
        else:
            buffer = np.frombuffer(self._data, dtype=np.uint8)
            ends = np.flatnonzero(buffer == ord("\n"))
            if not self._data.endswith(b"\n"):
                ends = np.r_[ends, len(self._data)]
            starts = np.r_[0, ends[:-1] + 1]
            commas = np.flatnonzero(buffer == ord(","))
            counts = np.searchsorted(commas, ends) - np.searchsorted(commas, starts) + 1
            counts[starts == ends] = 0  # an empty line holds no field at all
            self._starts, self._ends = starts, ends
            header = self._data[:ends[0]].decode("utf-8").split(",")
            lines, counts = np.arange(2, len(ends) + 1), counts[1:]
        problem = header_problem(header, self.columns)
        if problem:
            raise FigureInputError(f"{self.path}:1: {problem}: not {self.what}")
        wrong = np.flatnonzero(counts != len(self.columns))
        if wrong.size:
            i = wrong[0]
            found = "an empty line" if counts[i] == 0 else f"{counts[i]} fields"
            raise FigureInputError(f"{self.path}:{lines[i]}: {found}, expected "
                                   f"{len(self.columns)} as in the header")
        if lines.size == 0:
            raise FigureInputError(f"{self.path}: no rows under the header, expected {self.what}")
        return lines

    def line(self, i):
        return int(self._lines[i])

    def fields(self, i):
        """The texts of row i as written."""
        if self._records is not None:
            return self._records[i + 1][1]
        at = i + 1
        return self._data[self._starts[at]:self._ends[at]].decode("utf-8").split(",")

    def field(self, i, column):
        return self.fields(i)[self.columns.index(column)]

    # --- values -------------------------------------------------------------------------

    def _parse(self, text):
        dtypes = {c: (str if c in text else np.float64) for c in self.columns}
        try:
            return pd.read_csv(io.BytesIO(self._data), dtype=dtypes, keep_default_na=False,
                               na_values=[""], skip_blank_lines=False, engine="c",
                               quoting=csv.QUOTE_NONE if self._records is None else
                               csv.QUOTE_MINIMAL)
        except (ValueError, pd.errors.ParserError, OverflowError):
            self._raise_first_bad_number(text)
            raise

    def _raise_first_bad_number(self, text):
        numeric = [i for i, c in enumerate(self.columns) if c not in text]
        for row in range(len(self._lines)):
            fields = self.fields(row)
            for i in numeric:
                expected = _number_fault(fields[i])
                if expected:
                    raise FigureInputError(f"{self.path}:{self.line(row)}: column "
                                           f"{self.columns[i]} holds {fields[i]!r}, expected "
                                           f"{expected}") from None
        raise FigureInputError(f"{self.path}: the numbers cannot be read, expected "
                               f"{self.what}") from None


class Faults:
    """The first fault of a table, in the file's order: each check gives the rows it refuses and
    what to say of such a row; on the same row, the check given first is said."""

    def __init__(self, table):
        self.table = table
        self._first = None

    def add(self, refused, message):
        """refused: a boolean per row; message(i): what is wrong with row i, what was expected."""
        rows = np.flatnonzero(np.asarray(refused, dtype=bool))
        if rows.size and (self._first is None or rows[0] < self._first[0]):
            self._first = (int(rows[0]), message)

    def raise_first(self):
        if self._first is not None:
            row, message = self._first
            raise FigureInputError(f"{self.table.path}:{self.table.line(row)}: {message(row)}")


def check_whole(faults, table, column, low=None, values=None, blank=None, optional=None):
    """The column holds whole numbers (at least low, or among values); blank: the rows that must
    be blank, optional: the rows that may be (neither, when None)."""
    x, present = _present(faults, table, column, blank, optional)
    with np.errstate(invalid="ignore"):
        not_whole = present & ~(np.isfinite(x) & (np.floor(x) == x))
    faults.add(not_whole, lambda i: f"column {column} holds {table.field(i, column)!r}, "
                                    "expected a whole number")
    if values is not None:
        faults.add(present & ~np.isin(x, values),
                   lambda i: f"column {column} holds {table.field(i, column)!r}, expected "
                             f"{' or '.join(map(str, values))}")
    if low is not None:
        faults.add(present & (x < low), lambda i: f"column {column} holds "
                                                  f"{table.field(i, column)!r}, expected a "
                                                  f"whole number from {low}")


def check_real(faults, table, column, blank=None, optional=None, allow_inf=False):
    """The column holds finite numbers (or +inf, where allow_inf); blank: the rows that must be
    blank, optional: the rows that may be (neither, when None)."""
    x, present = _present(faults, table, column, blank, optional)
    allowed = np.isfinite(x) | (allow_inf & (x == np.inf))
    expected = "a finite number or inf" if allow_inf else "a finite number"
    faults.add(present & ~allowed,
               lambda i: f"column {column} holds {table.field(i, column)!r}, expected {expected}")


def _present(faults, table, column, blank, optional):
    """The column's numbers, and which rows hold one where one may be; blank fields where none
    is allowed, and values where a blank is due, are faults."""
    x = table.frame[column].to_numpy(dtype=float)
    absent = np.isnan(x)
    none = np.zeros(len(x), dtype=bool)
    must_be_blank = none if blank is None else np.asarray(blank, dtype=bool)
    may_be_blank = must_be_blank | (none if optional is None else np.asarray(optional, dtype=bool))
    faults.add(absent & ~may_be_blank, lambda i: f"column {column} is blank, expected a value")
    faults.add(~absent & must_be_blank, lambda i: f"column {column} holds "
                                                  f"{table.field(i, column)!r}, expected a "
                                                  "blank field on this row")
    return x, ~absent


def check_words(faults, table, column, allowed):
    """The text column holds one of the allowed words."""
    faults.add(~table.frame[column].isin(allowed),
               lambda i: f"column {column} holds {table.field(i, column)!r}, expected "
                         f"{' or '.join(allowed)}")

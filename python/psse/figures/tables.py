"""Reading the CSV files psse writes, with errors that name the file."""

import os

import pandas as pd


class FigureInputError(Exception):
    """An input file is missing or does not hold what psse writes; the message names it."""


def read_table(path, numeric, text=()):
    """Read the CSV at path, checking that it has the named columns and that the numeric ones
    hold numbers (blank fields read as NaN)."""
    path = os.fspath(path)
    if not os.path.isfile(path):
        raise FigureInputError(f"{path}: no such file")
    try:
        table = pd.read_csv(path, dtype={column: str for column in text}, keep_default_na=False,
                            na_values=[""])
    except (pd.errors.ParserError, pd.errors.EmptyDataError, UnicodeDecodeError, ValueError) as e:
        raise FigureInputError(f"{path}: not a readable CSV file ({e})") from None
    missing = [c for c in (*numeric, *text) if c not in table.columns]
    if missing:
        raise FigureInputError(f"{path}: missing columns {', '.join(missing)}")
    if table.empty:
        raise FigureInputError(f"{path}: no rows under the header")
    for column in numeric:
        try:
            table[column] = pd.to_numeric(table[column], errors="raise")
        except (ValueError, TypeError):
            bad = table[column][pd.to_numeric(table[column], errors="coerce").isna()
                                & table[column].notna()]
            line = bad.index[0] + 2  # the header is line 1
            raise FigureInputError(
                f"{path}:{line}: column {column} holds {bad.iloc[0]!r}, not a number") from None
    return table


def check_values(table, path, column, allowed):
    """Raise unless every value of the column is one of allowed."""
    bad = table[~table[column].isin(allowed)]
    if not bad.empty:
        raise FigureInputError(f"{os.fspath(path)}:{bad.index[0] + 2}: column {column} holds "
                               f"{bad[column].iloc[0]!r}, expected one of {', '.join(allowed)}")

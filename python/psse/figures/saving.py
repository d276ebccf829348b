"""Saving figures whole: each file is written under a temporary name beside its target, then renamed."""

import os
import tempfile

FORMATS = ("png", "svg", "pdf")
DPI = 150


def save_figures(figures, out_dir, formats=("png",)):
    """Save each (name, figure) pair in every format into out_dir; return the paths written."""
    unknown = [f for f in formats if f not in FORMATS]
    if unknown or not formats:
        raise ValueError(f"formats must be among {', '.join(FORMATS)}, not {', '.join(unknown)}")
    out_dir = os.fspath(out_dir)
    os.makedirs(out_dir, exist_ok=True)
    written = []
    for name, figure in figures:
        try:
            for fmt in formats:
                written.append(_save_one(figure, os.path.join(out_dir, f"{name}.{fmt}"), fmt))
        finally:
            figure.clear()
    return written


def _umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


def _save_one(figure, path, fmt):
    folder, base = os.path.split(path)
    handle, temporary = tempfile.mkstemp(dir=folder, prefix=f".{base}.", suffix=".tmp")
    try:
        with os.fdopen(handle, "wb") as out:
            figure.savefig(out, format=fmt, dpi=DPI, bbox_inches="tight")
        os.chmod(temporary, 0o666 & ~_umask())  # mkstemp's 0600 would keep the figure private
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise
    return path

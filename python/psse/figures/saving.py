"""Saving figures whole: each file is written under a temporary name beside its target, then renamed.

A temporary's name carries the writing process's id (.map.png.figure-PID-RANDOM.tmp): on any way
out of save_figures, an exception or a stopping signal turned into one, the process removes its
own; one that a kill left behind is removed by the next save into the same folder once its
process is gone.
"""

import os
import re
import tempfile

FORMATS = ("png", "svg", "pdf")
DPI = 150

_FIGURE = r"[^/]+\.(?:png|svg|pdf)"
TEMPORARY = re.compile(rf"\.(?P<target>{_FIGURE})\.figure-(?P<pid>\d+)-[a-z0-9_]+\.tmp")
# Before the process id was in the name: mkstemp's 8 characters after a figure's name.
_NAMES = r"(?:survival|reliability|sweep_[a-z_]+|containment|map|state|widths|readings|confidence)"
EARLIER_TEMPORARY = re.compile(rf"\.{_NAMES}(?:_run\d+)?\.(?:png|svg|pdf)\.[a-z0-9_]{{8}}\.tmp")


def save_figures(figures, out_dir, formats=("png",)):
    """Save each (name, figure) pair in every format into out_dir; return the paths written."""
    unknown = [f for f in formats if f not in FORMATS]
    if unknown or not formats:
        raise ValueError(f"formats must be among {', '.join(FORMATS)}, not {', '.join(unknown)}")
    out_dir = os.fspath(out_dir)
    os.makedirs(out_dir, exist_ok=True)
    remove_stale_temporaries(out_dir)
    written = []
    try:
        for name, figure in figures:
            try:
                for fmt in formats:
                    written.append(_save_one(figure, os.path.join(out_dir, f"{name}.{fmt}"), fmt))
            finally:
                figure.clear()
    except BaseException:
        # Also the temporary of a signal that came between its making and its try block.
        remove_own_temporaries(out_dir)
        raise
    return written


def _umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


def _save_one(figure, path, fmt):
    folder, base = os.path.split(path)
    handle, temporary = tempfile.mkstemp(dir=folder, prefix=f".{base}.figure-{os.getpid()}-",
                                         suffix=".tmp")
    try:
        with os.fdopen(handle, "wb") as out:
            figure.savefig(out, format=fmt, dpi=DPI, bbox_inches="tight")
        os.chmod(temporary, 0o666 & ~_umask())  # mkstemp's 0600 would keep the figure private
        os.replace(temporary, path)
    except BaseException:
        _remove(temporary)
        raise
    return path


def _remove(path):
    try:
        os.unlink(path)
    except FileNotFoundError:
        pass


def _temporaries(folder):
    try:
        return [entry.name for entry in os.scandir(folder)]
    except OSError:
        return []


def remove_own_temporaries(folder):
    """Remove this process's temporaries in folder."""
    for name in _temporaries(folder):
        match = TEMPORARY.fullmatch(name)
        if match and int(match["pid"]) == os.getpid():
            _remove(os.path.join(folder, name))


def remove_stale_temporaries(folder):
    """Remove the temporaries in folder that no running process is writing: their process is
    gone (or is this one, which writes none yet), or they come from before the names held one."""
    for name in _temporaries(folder):
        match = TEMPORARY.fullmatch(name)
        if (match and not _running(int(match["pid"]))) or EARLIER_TEMPORARY.fullmatch(name):
            _remove(os.path.join(folder, name))


def _running(pid):
    if pid == os.getpid():
        return False
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except (PermissionError, OverflowError):
        return True  # another user's process: not ours to judge
    return True

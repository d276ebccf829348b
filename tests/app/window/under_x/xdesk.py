"""An X display with a window manager, and psse's window on it seen and
driven from outside as a person would: keys typed into the focused window,
mouse clicks, the close request of the title bar's button. Nothing here
calls into the program."""

import ctypes
import os
import pathlib
import re
import signal
import subprocess
import time

# What a run leaves in its output folder.
BITMAPS = ("Rsivia.bmp", "Rvrai.bmp", "Rchenille.bmp", "Rdiagramme.bmp", "Rd.bmp", "Rx.bmp",
           "Ry.bmp", "Rtheta.bmp", "Rv.bmp", "Rxy.bmp", "Rcourbes.bmp")
SAVED = ("info.txt",) + BITMAPS

TOOLS = ("Xvfb", "openbox", "xdotool", "wmctrl")

# Display numbers tried, well above what a desktop or CI service takes.
DISPLAYS = range(140, 400)

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")

# For builds with LeakSanitizer: leaks of the system's libraries, not ours.
LEAK_SUPPRESSIONS = pathlib.Path(__file__).with_name("lsan.supp")


def _end_with_us():
    """Run in each child before it starts: the child is sent SIGTERM if the
    tests' process dies (CTest's timeout kills it without a teardown), so no
    server or window outlives them."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def start(arguments, log, env):
    return subprocess.Popen(arguments, stdout=log, stderr=log, stdin=subprocess.DEVNULL, env=env,
                            preexec_fn=_end_with_us)


def wait_for(condition, timeout, step=0.1):
    """Polls until condition() is true; its last value (false on a timeout)."""
    end = time.monotonic() + timeout
    while True:
        value = condition()
        if value or time.monotonic() >= end:
            return value
        time.sleep(step)


def saved_files(folder):
    """Which of a run's files are in a folder."""
    return sorted(name for name in SAVED if (folder / name).exists())


def _stop(process, grace=5):
    if process is None or process.poll() is not None:
        return
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def _tool(env, *arguments, timeout=10):
    return subprocess.run(arguments, env=env, capture_output=True, text=True, timeout=timeout)


class Display:
    """An Xvfb server with openbox managing its windows."""

    def __init__(self, workdir):
        self.xvfb = None
        self.openbox = None
        runtime = workdir / "runtime"
        runtime.mkdir(mode=0o700)
        runtime.chmod(0o700)  # the umask must not widen it
        self.log = workdir / "x.log"
        self.env = {k: v for k, v in os.environ.items() if k not in ("QT_QPA_PLATFORM", "DISPLAY",
                                                                     "WAYLAND_DISPLAY")}
        self.env["XDG_RUNTIME_DIR"] = str(runtime)
        # A server that answered and died at once (seen when a display's
        # last user was still going away) leaves the window manager nothing
        # to take: start both again, on another display.
        for attempt in range(3):
            try:
                self._start_server()
                self._start_window_manager()
                return
            except RuntimeError:
                self.stop()
                if attempt == 2:
                    raise
            except BaseException:
                self.stop()
                raise

    def _free(self, n):
        return not (pathlib.Path(f"/tmp/.X11-unix/X{n}").exists()
                    or pathlib.Path(f"/tmp/.X{n}-lock").exists())

    def _start_server(self):
        with open(self.log, "ab") as log:
            for n in DISPLAYS:
                if not self._free(n):
                    continue
                self.env["DISPLAY"] = f":{n}"
                self.xvfb = start(
                    ["Xvfb", f":{n}", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                    log, self.env)
                answered = wait_for(lambda: self.xvfb.poll() is not None or _tool(
                    self.env, "xdotool", "getdisplaygeometry").returncode == 0, 15)
                if answered and self.xvfb.poll() is None:
                    self.number = n
                    return
                # Someone took the number meanwhile, or the server hung.
                _stop(self.xvfb)
                self.xvfb = None
        raise RuntimeError(f"no X server could be started on displays {DISPLAYS}; see {self.log}")

    def _start_window_manager(self):
        with open(self.log, "ab") as log:
            self.openbox = start(["openbox"], log, self.env)
        # wmctrl -m answers only once a window manager has taken the screen.
        if not wait_for(lambda: self.openbox.poll() is not None or _tool(
                self.env, "wmctrl", "-m").returncode == 0, 15) or self.openbox.poll() is not None:
            raise RuntimeError(f"openbox did not take display :{self.number}; see {self.log}")

    def run(self, *arguments, timeout=10):
        return _tool(self.env, *arguments, timeout=timeout)

    def stop(self):
        _stop(self.openbox)
        _stop(self.xvfb)
        self.openbox = self.xvfb = None


def _ids_of(pid, listing):
    """The windows of a process in `wmctrl -lp` output: id, desktop, PID, host, title."""
    ids = []
    for line in listing.splitlines():
        fields = line.split(None, 4)
        if len(fields) >= 3 and fields[2] == str(pid):
            ids.append(int(fields[0], 16))
    return ids


class Window:
    """The psse window of one process, as the display sees it."""

    def __init__(self, display, binary, config, out, log):
        self.display = display
        self.config = config
        self.out = out
        self.log = log
        self.main = None
        env = dict(display.env)
        env["LSAN_OPTIONS"] = ":".join(filter(None, [env.get("LSAN_OPTIONS"),
                                                     f"suppressions={LEAK_SUPPRESSIONS}"]))
        with open(log, "wb") as err:
            self.process = start([str(binary), "--dir", str(config), "--out", str(out)], err, env)
        self.pid = self.process.pid

    def diagnostics(self):
        text = self.log.read_text(errors="replace").strip()
        return f"psse's output: {text!r}" if text else "psse wrote nothing"

    # The windows.

    def windows(self):
        """The process's top-level windows: id -> (width, height)."""
        listed = self.display.run("wmctrl", "-lp")
        shown = {}
        for wid in _ids_of(self.pid, listed.stdout):
            geometry = self.display.run("xdotool", "getwindowgeometry", "--shell", str(wid))
            values = dict(re.findall(r"^(\w+)=(-?\d+)$", geometry.stdout, re.M))
            if geometry.returncode == 0 and {"WIDTH", "HEIGHT"} <= values.keys():
                shown[wid] = (int(values["WIDTH"]), int(values["HEIGHT"]))
        return shown

    def wait_window(self, which, timeout=30):
        """Waits for a window for which which(width, height) holds; its id."""
        def found():
            for wid, (w, h) in self.windows().items():
                if which(w, h):
                    return wid
            return None
        return wait_for(lambda: found() or not self.alive(), timeout, 0.2) and found()

    def wait_main(self, timeout=30):
        """Waits for the main window, which opens maximised, and focuses it."""
        self.main = self.wait_window(is_main, timeout)
        assert self.main, (f"no main window of psse (PID {self.pid}) within {timeout} s; "
                           f"windows seen: {self.windows()}; alive: {self.alive()}; "
                           f"{self.diagnostics()}")
        self.focus(self.main)
        return self.main

    def listed(self, wid):
        return wid in _ids_of(self.pid, self.display.run("wmctrl", "-lp").stdout)

    def focus(self, wid=None):
        wid = wid or self.main
        def active():
            got = self.display.run("xdotool", "getactivewindow")
            return got.returncode == 0 and got.stdout.strip() == str(wid)
        for _ in range(3):
            self.display.run("wmctrl", "-ia", hex(wid))
            if wait_for(active, 3):
                return
        raise AssertionError(f"window {hex(wid)} of psse never got the focus")

    # Input, as a person makes it.

    def key(self, name, wid=None):
        """Types a key (an X keysym name: Return, Escape, space) into a focused window."""
        self.focus(wid)
        done = self.display.run("xdotool", "key", "--clearmodifiers", name)
        assert done.returncode == 0, done.stderr

    def click(self, x, y):
        """A left click at (x, y) of the main window's inside."""
        # Relative to the window itself: getwindowgeometry counts the title
        # bar twice under a reparenting window manager.
        done = self.display.run("xdotool", "mousemove", "--window", str(self.main), "--sync",
                                str(x), str(y), "click", "1")
        assert done.returncode == 0, done.stderr

    def close_request(self):
        """What a click on the title bar's close button sends."""
        done = self.display.run("wmctrl", "-ic", hex(self.main))
        assert done.returncode == 0, done.stderr

    # The process.

    def cpu_seconds(self):
        try:
            stat = pathlib.Path(f"/proc/{self.pid}/stat").read_text()
        except OSError:
            return None
        # The command name is in parentheses and may hold spaces; user and
        # system time are fields 14 and 15.
        fields = stat[stat.rindex(")") + 2:].split()
        return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS

    def busy(self, period=0.5):
        """Whether the process used a fifth of a core or more over the period."""
        before = self.cpu_seconds()
        time.sleep(period)
        after = self.cpu_seconds()
        return before is not None and after is not None and after - before >= 0.2 * period

    def alive(self):
        return self.process.poll() is None

    def wait_exit(self, timeout):
        """The exit status, or None if the process still runs after timeout seconds."""
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        if self.alive():
            self.process.kill()
            self.process.wait()


def is_main(width, height):
    """The main window is maximised on the 1920 x 1080 screen."""
    return width >= 1500 and height >= 800


def is_dialog(width, height):
    """A message box: far smaller than the screen."""
    return 0 < width < 1200 and 0 < height < 800

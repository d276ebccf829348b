"""The window on a real X display, used as a person uses it: keys typed into
it, clicks, the title bar's close button."""

import time

import pytest

from xdesk import SAVED, is_dialog, saved_files, wait_for

# Window positions, inside the frame: the middle of the Start button, first
# on the toolbar under the menu bar, and a spot of the toolbar right of the
# folder's name where no control is.
START = (43, 33)
BACKGROUND = (1500, 33)

ALL_SAVED = sorted(SAVED)


def assert_started(window, how):
    started = wait_for(lambda: (window.out / "info.txt").exists() or window.busy(), 10)
    assert started, (f"{how} started nothing within 10 s (the process stayed idle, nothing "
                     f"saved); alive: {window.alive()}; {window.diagnostics()}")


def start_by_click(window):
    window.click(*START)
    assert_started(window, "clicking Start")


def wait_all_saved(window, after, timeout=180):
    saved = wait_for(lambda: saved_files(window.out) == ALL_SAVED, timeout, 0.2)
    assert saved, (f"{after}: expected info.txt and the eleven bitmaps in {window.out} within "
                   f"{timeout} s, found {saved_files(window.out)}; alive: {window.alive()}, "
                   f"busy: {window.alive() and window.busy()}; {window.diagnostics()}")


def differing(folder, expected_folder):
    return [name for name in SAVED
            if (folder / name).read_bytes() != (expected_folder / name).read_bytes()]


@pytest.mark.parametrize("key", ["Return", "space"])
def test_a_key_typed_into_the_opened_window_starts_a_run(open_window, basin, key):
    window = open_window(basin)
    window.key(key)
    # Start has the keyboard focus.
    assert_started(window, f"{key} typed into the freshly opened window")
    wait_all_saved(window, f"after {key}")


def test_escape_stops_the_run_saving_nothing_and_the_window_stays(open_window, long_run):
    window = open_window(long_run)
    start_by_click(window)
    time.sleep(1)
    window.key("Escape")
    assert wait_for(lambda: not window.busy(), 5), (
        "the run went on 5 s after Escape (the process stayed busy); it should stop at its next "
        f"step; saved so far: {saved_files(window.out)}")
    # Long enough for a run that merely went on quietly to show up.
    time.sleep(2)
    assert saved_files(window.out) == [], "a stopped run saved files"
    assert window.alive(), f"Escape ended the process (status {window.process.returncode})"
    assert window.listed(window.main), "Escape closed the window"

    window.key("Return")
    assert_started(window, "Return typed after the stopped run")


@pytest.mark.parametrize("during_a_run", [False, True], ids=["idle", "during_a_long_run"])
def test_a_title_bar_close_ends_the_process_with_status_0_saving_nothing(
        open_window, long_run, during_a_run):
    window = open_window(long_run)
    if during_a_run:
        start_by_click(window)
        time.sleep(1)
        assert window.busy(), "the run was over before the close request"
    window.close_request()
    # The run would go on for a minute or more.
    status = window.wait_exit(15)
    assert status is not None, (
        f"psse still running 15 s after the close request (busy: {window.busy()}); "
        f"saved so far: {saved_files(window.out)}")
    assert status == 0, f"exit status {status}; {window.diagnostics()}"
    assert saved_files(window.out) == [], "a run cut short by closing saved files"


def test_clicks_and_keys_made_during_a_run_start_nothing_afterwards(
        open_window, few_seconds, run_headless):
    window = open_window(few_seconds)
    info = window.out / "info.txt"
    start_by_click(window)
    window.click(*BACKGROUND)
    window.click(*START)
    window.key("Return")
    window.key("space")
    assert not info.exists(), "the run was over before the clicks and keys were all made"

    # Its time as the run saved it, before a second run could write it again.
    assert wait_for(info.exists, 180, 0.02), (
        f"the run saved no info.txt within 180 s; busy: {window.busy()}")
    written = info.stat().st_mtime_ns
    wait_all_saved(window, "after the run")
    time.sleep(1)
    busy = [window.busy() for _ in range(4)]
    assert not any(busy), (
        f"the process was busy after its run (half-second samples over 2 s: {busy}): the "
        "clicks and keys made during the run started another")
    again = info.stat().st_mtime_ns
    assert again == written, (f"info.txt was written again {(again - written) / 1e6:.0f} ms after "
                              "the run saved it: a second run started")
    expected = run_headless(few_seconds) / "info.txt"
    assert info.read_bytes() == expected.read_bytes(), (
        f"info.txt {info.read_bytes()!r} is not psse run's {expected.read_bytes()!r}")


@pytest.mark.parametrize("press", ["Return", "click"])
def test_a_folder_mended_after_an_error_runs_as_psse_run_does(
        open_window, basin, run_headless, press):
    observer = basin / "observer.txt"
    good = observer.read_text()
    observer.write_text("50\n35\nsixty\n")
    window = open_window(basin, wait=False)
    box = window.wait_window(is_dialog)
    assert box, (f"no message box for observer.txt's error within 30 s; windows of psse: "
                 f"{window.windows()}; {window.diagnostics()}")
    window.key("Return", box)
    assert wait_for(lambda: not window.listed(box), 10), "Return left the message box open"
    window.wait_main()

    observer.write_text(good)
    if press == "Return":
        window.key("Return")
    else:
        window.click(*START)
    assert_started(window, f"{press} on the mended folder")
    wait_all_saved(window, f"{press} on the mended folder")
    expected = run_headless(basin)
    differ = differing(window.out, expected)
    assert differ == [], (
        f"{differ} differ from psse run's; info.txt: {(window.out / 'info.txt').read_bytes()!r} "
        f"against {(expected / 'info.txt').read_bytes()!r}")

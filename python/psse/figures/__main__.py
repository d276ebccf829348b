"""Command line: python3 -m psse.figures run TRACE --dir DIR --out FIGS, or campaign CAMPAIGN --out FIGS.

Exit status: 0 done, 2 a bad input (the message names the file, and the line where there is
one), 1 any other failure, said in one line. Stopped by SIGINT, SIGTERM or SIGHUP, the process first removes the
temporaries it was writing, then ends by that signal.
"""

import argparse
import signal
import sys

from psse.figures import DEFAULT_EVERY, campaign_figures, run_figures
from psse.figures.saving import FORMATS
from psse.figures.tables import FigureInputError
from psse.figures.trace_file import read_trace

USAGE_ERROR = 2
FAILURE = 1
STOPPING_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)


def formats_option(text):
    formats = tuple(f.strip().lower() for f in text.split(",") if f.strip())
    unknown = [f for f in formats if f not in FORMATS]
    if unknown or not formats:
        raise argparse.ArgumentTypeError(
            f"{text!r}: formats are a comma-separated list of {', '.join(FORMATS)}")
    return formats


def every_option(text):
    value = int(text)
    if value < 1:
        raise argparse.ArgumentTypeError(f"{text}: at least 1")
    return value


def parser():
    top = argparse.ArgumentParser(prog="python3 -m psse.figures",
                                  description="Figures of a psse run's trace or of a campaign.")
    commands = top.add_subparsers(dest="command", required=True)
    run = commands.add_parser("run", help="figures of the trace of `psse run --trace`")
    run.add_argument("trace", help="the trace CSV")
    run.add_argument("--dir", required=True, help="the folder the run read (auv.txt, controller.txt, observer.txt)")
    run.add_argument("--every", type=every_option, default=DEFAULT_EVERY,
                     help=f"draw a paving box on the map every N steps (default {DEFAULT_EVERY})")
    campaign = commands.add_parser("campaign", help="figures of a `psse campaign` folder")
    campaign.add_argument("campaign", help="the campaign folder (runs.csv, summary.csv, survival.csv)")
    for command in (run, campaign):
        command.add_argument("--out", required=True, help="folder of the figures (made if missing)")
        command.add_argument("--format", type=formats_option, default=("png",),
                             help="comma-separated formats among png, svg, pdf (default png)")
    return top


def read_configuration(folder):
    import psse  # the compiled extension loads only when a run's figures need it

    try:
        return psse.read_configuration(folder)
    except Exception as e:  # the extension's own error types are not known here
        raise ConfigurationError(f"{folder}: {e}") from None


class ConfigurationError(Exception):
    pass


class Stopped(BaseException):
    """A stopping signal, raised where the process was so that every `finally` and cleanup on
    the way out runs. Not an Exception: no handler of errors takes it for one."""

    def __init__(self, signum):
        super().__init__(signum)
        self.signum = signum


def stop(signum, frame):
    """The handler of the stopping signals: the defaults back, so that a second signal ends the
    process at once, then Stopped through the code that runs."""
    for s in STOPPING_SIGNALS:
        signal.signal(s, signal.SIG_DFL)
    raise Stopped(signum)


def catch_stopping_signals():
    """stop as the handler of each stopping signal that is not ignored (nohup's SIGHUP stays
    ignored)."""
    for s in STOPPING_SIGNALS:
        if signal.getsignal(s) is not signal.SIG_IGN:
            signal.signal(s, stop)


def main(argv=None):
    arguments = parser().parse_args(argv)
    try:
        return make(arguments)
    except Exception as e:  # a fault of this module or its libraries: one line, not a traceback
        said = " ".join(str(e).split())
        print(f"psse.figures: unexpected failure: {type(e).__name__}: {said}", file=sys.stderr)
        return FAILURE


def make(arguments):
    try:
        if arguments.command == "run":
            trace = read_trace(arguments.trace)  # a bad trace is said before the configuration
            paths = run_figures(trace, read_configuration(arguments.dir), arguments.out,
                                arguments.format, arguments.every)
        else:
            paths = campaign_figures(arguments.campaign, arguments.out, arguments.format)
    except (FigureInputError, ConfigurationError) as e:
        print(f"psse.figures: {e}", file=sys.stderr)
        return USAGE_ERROR
    except OSError as e:
        print(f"psse.figures: {e}", file=sys.stderr)
        return FAILURE
    for path in paths:
        print(path)
    return 0


def command():
    catch_stopping_signals()
    try:
        return main()
    except Stopped as stopped:
        # The temporaries are gone (saving removes them on the way out): end as the signal asks,
        # so that the parent sees which one it was.
        signal.signal(stopped.signum, signal.SIG_DFL)
        signal.raise_signal(stopped.signum)
        return 128 + stopped.signum  # should the signal not end the process, the shells' status


if __name__ == "__main__":
    sys.exit(command())

"""Command line: python3 -m psse.figures run TRACE --dir DIR --out FIGS, or campaign CAMPAIGN --out FIGS."""

import argparse
import sys

from psse.figures import DEFAULT_EVERY, campaign_figures, run_figures
from psse.figures.saving import FORMATS

USAGE_ERROR = 2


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


def main(argv=None):
    from psse.figures.tables import FigureInputError

    arguments = parser().parse_args(argv)
    try:
        if arguments.command == "run":
            from psse.figures.trace_file import read_trace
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
        return 1
    for path in paths:
        print(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())

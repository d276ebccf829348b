"""Figures of psse traces and campaigns, drawn with matplotlib for papers and reports.

run_figures draws one run's trace, campaign_figures a campaign folder; both write each
figure whole (a temporary name, then a rename) and return the paths written.
"""

from psse.figures.campaign_plots import campaign_plots
from psse.figures.saving import save_figures
from psse.figures.tables import FigureInputError
from psse.figures.trace_plots import DEFAULT_EVERY, trace_plots


def run_figures(trace_path, configuration, out_dir, formats=("png",), every=DEFAULT_EVERY):
    """Draw the figures of the trace at trace_path (or of the frame read_trace gave for it)
    into out_dir; return the paths written.

    configuration is the scenario as a dict (walls, circles, waypoints, m, q, ...).
    Boxes are drawn on the map every `every` steps. A trace of several runs gives each
    run its own figures, named with a _runN suffix.
    """
    return save_figures(trace_plots(trace_path, configuration, every), out_dir, formats)


def campaign_figures(campaign_dir, out_dir, formats=("png",)):
    """Draw the figures of the campaign folder campaign_dir into out_dir; return the paths written."""
    return save_figures(campaign_plots(campaign_dir), out_dir, formats)


__all__ = ["run_figures", "campaign_figures", "trace_plots", "campaign_plots", "save_figures",
           "FigureInputError", "DEFAULT_EVERY"]

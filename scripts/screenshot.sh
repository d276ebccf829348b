#!/usr/bin/env bash
# Takes the pictures of the window in docs/: opens the window on
# examples/basin in a virtual display, presses Start, and saves a picture of
# the whole window when the run ends, after a run, on the plots and at a
# replayed step, at 1366 x 768 and at 2560 x 1440; and the README's picture
# at 1920 x 1080. The run's log and bitmaps go to a temporary folder, not
# into the repository.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh xvfb xauth fonts-dejavu-core

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Outside a desktop session nobody provides the toolkit's runtime folder,
# and what the window remembers stays out of the user's own settings.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  mkdir -m 700 "$work/runtime"
  export XDG_RUNTIME_DIR="$work/runtime"
fi
export XDG_CONFIG_HOME="$work/config"
mkdir "$work/results" && mkdir -p docs/window

shoot() { # SIZE VIEW FILE
  xvfb-run --auto-servernum --server-args="-screen 0 ${1}x24" \
    build/release/src/psse --dir examples/basin --out "$work/results" \
    --screenshot "$PWD/$3" --screenshot-view "$2"
  echo "Saved $3"
}

shoot 1920x1080 panes docs/window.png
for size in 1366x768 2560x1440; do
  for view in panes plots replay; do
    name=$view
    [ "$view" = panes ] && name=run
    shoot "$size" "$view" "docs/window/${size%x*}-$name.png"
  done
done

#!/usr/bin/env bash
# Takes the README's picture: opens the window on examples/basin in a
# virtual 1920 x 1080 display, presses Start, and saves a picture of the
# whole window when the run ends. The run's log and bitmaps go to a
# temporary folder, not into the repository.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh xvfb xauth fonts-dejavu-core

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Outside a desktop session nobody provides the toolkit's runtime folder.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  mkdir -m 700 "$work/runtime"
  export XDG_RUNTIME_DIR="$work/runtime"
fi
mkdir "$work/results" && mkdir -p docs
xvfb-run --auto-servernum --server-args="-screen 0 1920x1080x24" \
  build/release/src/psse --dir examples/basin --out "$work/results" \
  --screenshot "$PWD/docs/window.png"
echo "Saved docs/window.png"

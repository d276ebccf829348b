#!/usr/bin/env bash
# Takes the README's picture: opens the window on a copy of the bundled
# experiment in a virtual 1920 x 1080 display, presses Start, and saves a
# picture of the whole window when the run ends.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh xvfb xauth fonts-dejavu-core

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/basin"
cp examples/basin/*.txt "$work/basin/"
mkdir -p docs
xvfb-run --auto-servernum --server-args="-screen 0 1920x1080x24" \
  build/release/src/psse --dir "$work/basin" --screenshot "$PWD/docs/window.png"
echo "Saved docs/window.png"

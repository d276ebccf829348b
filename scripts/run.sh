#!/usr/bin/env bash
# Set-up, then the main job: the bundled experiment, headless, with its
# eleven pictures and its log written to build/experiment/, its figures to
# build/experiment/figures/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build/release/src/psse run --dir examples/basin --out build/experiment --png \
  --figures build/experiment/figures

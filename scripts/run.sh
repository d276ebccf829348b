#!/usr/bin/env bash
# Set-up, then the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build/release/examples/psse_library_demo

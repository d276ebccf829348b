#!/usr/bin/env bash
# Set-up, then every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
ctest --preset release --parallel "$(nproc)"

#!/usr/bin/env bash
# Set-up, then every test: the release suite, the suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer, and each fuzz target for
# 30 seconds from its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
# clang's sanitizer and libFuzzer runtimes for the fuzz targets,
# clang-format for the format check, and an X server with a window manager
# and the tools that type and click into the window for its tests under X.
scripts/setup.sh clang-14 libclang-rt-14-dev clang-format xvfb openbox xdotool wmctrl

# A decimal-comma locale of our own, so that the tests can show that no
# number read or written depends on the process locale.
locales=build/locales
if [ ! -d "$locales/de_DE.UTF-8" ] && command -v localedef >/dev/null &&
  [ -f /usr/share/i18n/locales/de_DE ]; then
  mkdir -p "$locales"
  localedef -i de_DE -f UTF-8 "$locales/de_DE.UTF-8" 2>/dev/null || rm -rf "$locales/de_DE.UTF-8"
fi
[ -d "$locales/de_DE.UTF-8" ] && export LOCPATH="$PWD/$locales"

ctest --preset release --parallel "$(nproc)"

cmake --preset asan
cmake --build --preset asan --parallel "$(nproc)"
ctest --preset asan --parallel "$(nproc)"

cmake --preset fuzz
cmake --build --preset fuzz --parallel "$(nproc)"
scripts/fuzz.sh 30

# A campaign sharded onto a one-node Slurm cluster, merged, against the
# same campaign run here.
scripts/test-slurm.sh

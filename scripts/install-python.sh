#!/usr/bin/env bash
# Copies the built psse package (build/release/python/psse) into the
# site-packages of a virtual environment made from the system's Python:
#
#   /usr/bin/python3 -m venv --system-site-packages VENV
#   scripts/install-python.sh VENV
#
# --system-site-packages lets the environment see Debian's numpy, pandas and
# matplotlib. Run it again after each build to update the copy.
set -euo pipefail
cd "$(dirname "$0")/.."

venv=${1:?usage: scripts/install-python.sh VENV}
package=build/release/python/psse
python="$venv/bin/python"
[ -x "$python" ] || { echo "$venv: no virtual environment (no bin/python)" >&2; exit 1; }
ls "$package"/_psse*.so >/dev/null 2>&1 ||
  { echo "$package: not built; run cmake --build --preset release first" >&2; exit 1; }

site=$("$python" -c 'import sysconfig; print(sysconfig.get_paths()["purelib"])')
rm -rf "$site/psse"
cp -r "$package" "$site/psse"
find "$site/psse" -name __pycache__ -prune -exec rm -rf {} +
"$python" -c 'import psse; print("psse installed in", psse.__path__[0])'

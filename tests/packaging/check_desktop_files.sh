#!/usr/bin/env bash
# The desktop entry as desktop-file-validate reads it, and the icon as XML
# whose root is an SVG drawing with a viewBox (so that it scales). Without
# desktop-file-validate the check is skipped, saying so, with the status
# CTest reads as skipped.
#
#   check_desktop_files.sh ROOT
set -euo pipefail
root=$1
python=${PYTHON:-/usr/bin/python3}
"$python" - "$root/packaging/psse.svg" <<'PY'
import sys
import xml.etree.ElementTree as ET

path = sys.argv[1]
try:
    svg = ET.parse(path).getroot()
except ET.ParseError as e:
    sys.exit(f"{path}: not XML: {e}")
if svg.tag != "{http://www.w3.org/2000/svg}svg" or not svg.get("viewBox"):
    sys.exit(f"{path}: not an SVG drawing with a viewBox (its root is {svg.tag})")
PY
validate=$(command -v desktop-file-validate || true)
if [ -z "$validate" ]; then
  echo "desktop-file-validate is not installed (Debian's desktop-file-utils): the desktop" \
    "entry's check is skipped; the icon is XML"
  exit 77
fi
"$validate" "$root/packaging/psse.desktop"

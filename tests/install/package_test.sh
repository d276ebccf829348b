#!/usr/bin/env bash
# The Debian package: built by scripts/package.sh, installed with apt-get,
# used from /, removed, and nothing of it left behind.
#
#   package_test.sh SOURCE VERSION TREE_PSSE WORK
#
# It installs into the machine's /usr, so it runs as root only, never while
# a psse package is already installed, and removes what it installed
# whatever happens. Status 77: it cannot run here.
set -uo pipefail
source=$1 version=$2 tree_psse=$3 work=$4

[ "$(id -u)" -eq 0 ] || { echo "SKIP: not root: the package test installs into /usr"; exit 77; }
for tool in apt-get dpkg; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing"; exit 77; }
done
installed() { dpkg-query -W -f='${Status}' psse 2>/dev/null | grep -q "install ok installed"; }
if installed; then
  echo "SKIP: a psse package is installed already; it is left as it is"
  exit 77
fi

# The package's own folders, removed after the test should a faulty
# package leave them (none of them is there before it is installed).
own=(/usr/lib/python3/dist-packages/psse /usr/share/psse /usr/share/doc/psse)
for d in "${own[@]}"; do
  [ ! -e "$d" ] || { echo "SKIP: $d is there without a psse package; it is left as it is"; exit 77; }
done

failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}
cleanup() {
  if installed || dpkg-query -W psse >/dev/null 2>&1; then
    DEBIAN_FRONTEND=noninteractive apt-get remove -y psse >/dev/null 2>&1 || dpkg --purge psse >/dev/null 2>&1
  fi
  rm -rf "$work" "${own[@]}"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

rm -rf "$work" && mkdir -p "$work/home" || exit 1
"$source/scripts/package.sh" >"$work/package.log" 2>&1 || { cat "$work/package.log" >&2; echo "FAIL: scripts/package.sh" >&2; exit 1; }
deb=$(tail -n 1 "$work/package.log")
[[ $deb == /* ]] || deb=$source/$deb
[ "$(basename "$deb")" = "psse_${version}_$(dpkg --print-architecture).deb" ] ||
  fail "the package is $deb, not psse_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "FAIL: no package at $deb" >&2; exit 1; }

depends=$(dpkg-deb -f "$deb" Depends)
for needed in python3-numpy libc6 libqt6core6 libstdc++6; do
  [[ ", $depends" == *", $needed"* ]] || fail "Depends does not name $needed: $depends"
done

DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; echo "FAIL: apt-get install $deb" >&2; exit 1; }
mapfile -t listed < <(dpkg -L psse)
files=()
for p in "${listed[@]}"; do
  [ -f "$p" ] && [ ! -L "$p" ] && files+=("$p")
done
((${#files[@]} > 0)) || fail "dpkg -L psse lists no file"

clean() {
  (cd / && env -i PATH=/usr/bin:/bin HOME="$work/home" LANG=C.UTF-8 "$@")
}
clean psse run --dir /usr/share/psse/examples/basin --out "$work/installed" --no-draw >/dev/null ||
  fail "psse run of the package ended with status $?"
clean "$tree_psse" run --dir "$source/examples/basin" --out "$work/tree" --no-draw >/dev/null ||
  fail "the tree's psse run ended with status $?"
cmp "$work/installed/info.txt" "$work/tree/info.txt" || fail "the package's info.txt is not the tree's"
clean /usr/bin/python3 -c "import psse; assert psse.__file__ == '/usr/lib/python3/dist-packages/psse/__init__.py', psse.__file__" ||
  fail "import psse from / does not find the package's module"
[ -d /usr/lib/python3/dist-packages/psse/__pycache__ ] || fail "postinst byte-compiled nothing"
[ "$(clean man -w psse 2>/dev/null)" = /usr/share/man/man1/psse.1 ] || fail "man does not find psse(1)"

DEBIAN_FRONTEND=noninteractive apt-get remove -y psse >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; fail "apt-get remove psse"; }
for f in "${files[@]}"; do
  [ ! -e "$f" ] || fail "$f is left after apt-get remove psse"
done
for d in "${own[@]}"; do
  [ ! -e "$d" ] || fail "$d is left after apt-get remove psse: $(find "$d" | head -5 | xargs)"
done
exit $failed

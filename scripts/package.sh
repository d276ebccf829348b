#!/usr/bin/env bash
# Builds the Debian package build/package/psse_VERSION_ARCH.deb: a release
# build without tests or benchmarks in build/package-build, laid out under
# /usr and packed by CPack (cmake/package.cmake), its library dependencies
# found by dpkg-shlibdeps. Prints the package's path last.
#
#   scripts/package.sh
#   sudo apt-get install ./build/package/psse_*_amd64.deb
#
# PSSE_JOBS sets the build's parallel jobs (default: the cores).
set -euo pipefail
cd "$(dirname "$0")/.."

# A machine without the build's tools gets them, and the rest of the set-up.
for tool in cmake ninja g++ help2man dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { scripts/setup.sh; break; }
done

build=build/package-build
out=build/package
# The man pages and the archive dated by the last commit, so that one tree
# gives one package.
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && git log -1 --format=%ct >/dev/null 2>&1; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
  export SOURCE_DATE_EPOCH
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DPSSE_BUILD_TESTS=OFF -DPSSE_BUILD_BENCHMARKS=OFF -DPSSE_BUILD_EXAMPLES=OFF \
  -DPSSE_BUILD_FUZZERS=OFF -DPSSE_BUILD_PYTHON=ON -DPSSE_BUILD_MAN=ON
cmake --build "$build" --parallel "${PSSE_JOBS:-$(nproc)}"

# CPack packs in a folder of its own; the finished package is then moved
# into build/package in one rename, so a failure leaves no part of one.
staging=$PWD/$build/cpack
rm -rf "$staging"
(cd "$build" && cpack -G DEB -B "$staging")
debs=("$staging"/psse_*.deb)
[ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] ||
  { echo "scripts/package.sh: cpack made no single psse_*.deb in $staging" >&2; exit 1; }
mkdir -p "$out"
deb=$out/$(basename "${debs[0]}")
mv -f "${debs[0]}" "$deb"
rm -rf "$staging"
echo "$deb"

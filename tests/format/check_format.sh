#!/usr/bin/env bash
# Fails on a C++ file that clang-format would change (.clang-format at the
# root). Where clang-format is missing the check is skipped, saying so, with
# the status CTest reads as skipped.
#
#   check_format.sh ROOT
set -euo pipefail
root=$1
format=$(command -v clang-format || command -v clang-format-14 || true)
if [ -z "$format" ]; then
  echo "clang-format is not installed: the format check is skipped (scripts/test.sh installs it)"
  exit 77
fi
unformatted=0
while IFS= read -r -d '' file; do
  if ! "$format" --style=file "$file" | cmp -s - "$file"; then
    echo "${file#"$root"/}: not formatted (clang-format -i ${file#"$root"/})"
    unformatted=$((unformatted + 1))
  fi
done < <(find "$root/src" "$root/tests" "$root/bench" "$root/examples" \
  \( -name '*.cpp' -o -name '*.h' \) -not -path '*/corpus/*' -print0)
if ((unformatted)); then
  echo "$unformatted file(s) not formatted"
  exit 1
fi

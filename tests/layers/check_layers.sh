#!/usr/bin/env bash
# Fails when a file includes a header of a later layer. Each ROOT holds one
# folder per layer (src/, tests/); a file in layer L may include "K/..." only
# for a layer K at or before L in this order.
#
#   check_layers.sh ROOT...
set -euo pipefail

layers=(interval config display estimation vehicle observer app python)

rank_of() {
  local i
  for i in "${!layers[@]}"; do
    [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }
  done
  echo -1
}

faults=0
for root in "$@"; do
  for layer in "${layers[@]}"; do
    [ -d "$root/$layer" ] || continue
    own=$(rank_of "$layer")
    while IFS=: read -r file line text; do
      included=${text#*\"}
      included=${included%%\"*}
      folder=${included%%/*}
      [ "$folder" = "$included" ] && continue  # a header beside the file
      rank=$(rank_of "$folder")
      if ((rank > own)); then
        echo "$file:$line: $layer/ includes \"$included\" of the later layer $folder/"
        faults=$((faults + 1))
      fi
    done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$root/$layer" || true)
  done
done
if ((faults)); then
  echo "$faults include(s) against the order: ${layers[*]}"
  exit 1
fi

#!/usr/bin/env bash
# Fails when a file includes a header of a later layer. Each ROOT holds one
# folder per layer (src/, tests/); a file in layer L may include "K/..." only
# for a layer K at or before L in this order. Inside app/ the folders are
# layers too, in the order of app_layers, with app/'s own files (the
# commands) above them all. Some layers stand beside earlier ones rather
# than on them and may not include them at all (the list `apart`).
#
#   check_layers.sh ROOT...
set -euo pipefail

layers=(interval config display estimation vehicle observer particles app python)
app_layers=(files figures run campaign window)
# The particle filter reads the map and the geometry, not the vehicle or the
# set estimator.
declare -A apart=([particles]="vehicle observer")

rank_in() {
  local name=$1 i
  shift
  local list=("$@")
  for i in "${!list[@]}"; do
    [ "${list[$i]}" = "$name" ] && { echo "$i"; return; }
  done
  echo -1
}

# The rank inside app/ of "app/X/..." or of app/'s own files.
app_rank() {
  local rest=${1#app/}
  [ "$rest" = "${rest%%/*}" ] && { echo "${#app_layers[@]}"; return; }
  rank_in "${rest%%/*}" "${app_layers[@]}"
}

faults=0
fault() {
  echo "$1"
  faults=$((faults + 1))
}

for root in "$@"; do
  for layer in "${layers[@]}"; do
    [ -d "$root/$layer" ] || continue
    own=$(rank_in "$layer" "${layers[@]}")
    while IFS=: read -r file line text; do
      included=${text#*\"}
      included=${included%%\"*}
      folder=${included%%/*}
      [ "$folder" = "$included" ] && continue  # a header beside the file
      rank=$(rank_in "$folder" "${layers[@]}")
      if [[ " ${apart[$layer]:-} " == *" $folder "* ]]; then
        fault "$file:$line: $layer/ includes \"$included\" of $folder/, which it stands apart from"
      elif ((rank > own)); then
        fault "$file:$line: $layer/ includes \"$included\" of the later layer $folder/"
      elif [ "$layer" = app ] && [ "$folder" = app ]; then
        relative=${file#"$root"/}
        from=$(app_rank "$relative")
        to=$(app_rank "$included")
        if ((to > from)); then
          fault "$file:$line: includes \"$included\" of a later folder of app/"
        fi
      fi
    done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$root/$layer" || true)
  done
done
if ((faults)); then
  echo "$faults include(s) against the order: ${layers[*]}; in app/: ${app_layers[*]}, then app/ itself"
  exit 1
fi

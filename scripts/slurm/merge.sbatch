#!/usr/bin/env bash
# The merge of the N shards PREFIX-1 … PREFIX-N into PREFIX, once the array
# has finished (submit it with --dependency=afterok:ARRAY_JOB).
#
#   sbatch --dependency=afterok:JOB scripts/slurm/merge.sbatch PREFIX N
#SBATCH --job-name=psse-merge
#SBATCH --output=psse-merge-%j.log
set -euo pipefail
prefix=$1
count=$2
psse=${PSSE:-"$SLURM_SUBMIT_DIR/build/release/src/psse"}
shards=()
for ((i = 1; i <= count; i++)); do shards+=("$prefix-$i"); done
exec "$psse" campaign merge "${shards[@]}" --out "$prefix"

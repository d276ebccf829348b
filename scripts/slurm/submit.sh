#!/usr/bin/env bash
# Submits a campaign as a Slurm job array of N shards and its merge, which
# waits for the array; prints the two job ids.
#
#   scripts/slurm/submit.sh N PREFIX CAMPAIGN-OPTIONS...
#
# The merged campaign lands in PREFIX, the shards in PREFIX-1 … PREFIX-N.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
count=$1
prefix=$2
shift 2
array=$(sbatch --parsable --array="1-$count" "$here/campaign.sbatch" "$prefix" "$@")
array=${array%%;*}
merge=$(sbatch --parsable --dependency="afterok:$array" "$here/merge.sbatch" "$prefix" "$count")
echo "$array ${merge%%;*}"

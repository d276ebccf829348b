#!/usr/bin/env bash
# One shard of a campaign per task of a Slurm job array: task I of N runs
# the I-th of N interleaved slices of the grid into PREFIX-I.
#
#   sbatch --array=1-N scripts/slurm/campaign.sbatch PREFIX CAMPAIGN-OPTIONS...
#
# The campaign options are those of `psse campaign` but --out, --shard and
# --jobs, which come from the array. PSSE names the binary (default: the
# build of the folder sbatch was called from).
#SBATCH --job-name=psse-campaign
#SBATCH --cpus-per-task=1
#SBATCH --output=psse-campaign-%A_%a.log
set -euo pipefail
prefix=$1
shift
psse=${PSSE:-"$SLURM_SUBMIT_DIR/build/release/src/psse"}
exec "$psse" campaign "$@" --out "$prefix-$SLURM_ARRAY_TASK_ID" \
  --shard "$SLURM_ARRAY_TASK_ID/$SLURM_ARRAY_TASK_COUNT" --jobs "${SLURM_CPUS_PER_TASK:-1}"

#!/usr/bin/env bash
# A campaign on a real Slurm: starts a one-node cluster on this machine
# (munge, slurmctld and slurmd on localhost, without cgroups), submits a
# 4-task job array of a small campaign and its merge, waits for both, and
# compares the merged files with the same campaign run here. Stops every
# daemon it started. Installs Debian's slurm-wlm and munge when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh slurm-wlm munge >/dev/null

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
work=$(mktemp -d)
chmod 755 "$work"
started=()
stop_daemons() {
  local pid tries
  for pid in "${started[@]}"; do
    "${sudo_cmd[@]}" kill "$pid" 2>/dev/null || true
  done
  # A daemon saves its state as it ends: remove the folder once it has.
  for pid in "${started[@]}"; do
    for ((tries = 0; tries < 100; tries++)); do
      "${sudo_cmd[@]}" kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
  done
  rm -rf "$work" || echo "test-slurm: could not remove $work" >&2
}
trap stop_daemons EXIT
fail() {
  echo "test-slurm: $*" >&2
  for log in "$work"/*.log; do
    [ -f "$log" ] && { echo "--- $log" >&2; tail -20 "$log" >&2; }
  done
  exit 1
}
wait_for() {  # SECONDS COMMAND...: until the command succeeds
  local until=$((SECONDS + $1))
  shift
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < until)) || return 1
    sleep 0.5
  done
}

# munge: a key of its own when the machine has none, and munged running.
if ! munge -n 2>/dev/null | unmunge >/dev/null 2>&1; then
  if [ ! -s /etc/munge/munge.key ]; then
    "${sudo_cmd[@]}" sh -c 'dd if=/dev/urandom of=/etc/munge/munge.key bs=1024 count=1 2>/dev/null &&
      chown munge:munge /etc/munge/munge.key && chmod 400 /etc/munge/munge.key'
  fi
  "${sudo_cmd[@]}" mkdir -p /run/munge
  "${sudo_cmd[@]}" chown munge:munge /run/munge
  "${sudo_cmd[@]}" runuser -u munge -- /usr/sbin/munged || fail "munged did not start"
  wait_for 10 sh -c 'munge -n | unmunge' || fail "munge does not answer"
  [ -s /run/munge/munged.pid ] && started+=("$(cat /run/munge/munged.pid)")
fi

# A cluster of this one node, with ports and folders of its own.
host=$(hostname)
cpus=$(nproc)
((cpus > 4)) && cpus=4
conf="$work/slurm.conf"
cat >"$conf" <<CONF
ClusterName=psse-test
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=16817
SlurmdPort=16818
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=test Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
mkdir -p "$work/state" "$work/spool"
export SLURM_CONF=$conf
"${sudo_cmd[@]}" slurmctld -f "$conf" || fail "slurmctld did not start"
wait_for 10 test -s "$work/slurmctld.pid" || fail "slurmctld wrote no pid file"
started+=("$(cat "$work/slurmctld.pid")")
"${sudo_cmd[@]}" slurmd -f "$conf" || fail "slurmd did not start"
wait_for 10 test -s "$work/slurmd.pid" || fail "slurmd wrote no pid file"
started+=("$(cat "$work/slurmd.pid")")
wait_for 30 sh -c "sinfo -h -o %t | grep -q idle" || fail "the node never became idle: $(sinfo 2>&1)"

# The same small campaign through Slurm and here.
campaign=(--dir "$PWD/examples/basin" --seeds 1-8 --set q=30,35 --max-steps 150)
export PSSE="$PWD/build/release/src/psse"
repo=$PWD
read -r array merge < <(cd "$work" && "$repo/scripts/slurm/submit.sh" 4 "$work/slurm" "${campaign[@]}")
echo "test-slurm: array job $array, merge job $merge"
job_done() { [ -z "$(squeue -h -j "$array,$merge" 2>/dev/null)" ]; }
wait_for 300 job_done || fail "the jobs did not finish: $(squeue 2>&1)"
[ -f "$work/slurm/summary.csv" ] || fail "the merge wrote no summary"

"$PSSE" campaign "${campaign[@]}" --out "$work/local" >/dev/null
for f in runs.csv summary.csv; do
  cmp "$work/slurm/$f" "$work/local/$f" || fail "$f of the Slurm campaign differs from the local one"
done
echo "test-slurm: the 4 shards run by Slurm and merged give the local campaign's runs.csv and summary.csv"

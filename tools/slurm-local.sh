#!/bin/sh
# A private single-node Slurm cluster in one folder, for tests and for trying the render farm export on
# one machine: munged with a generated key, slurmctld and slurmd with a generated slurm.conf, on free
# ports, with their state, logs and sockets in the folder. Nothing outside the folder is touched, so it
# runs beside a real Slurm or another private one. Needs root (slurmd starts jobs as their users) and
# Debian's slurm-wlm and munge.
#
#   tools/slurm-local.sh start DIR   starts the three daemons, waits until the node takes jobs and
#                                    prints "SLURM_CONF=DIR/slurm.conf" (export it for sbatch & co.)
#   tools/slurm-local.sh stop DIR    stops the daemons started for DIR (by the pids they recorded there)
#
# Exit code 2 from start: cannot run here (not root, or a program is missing); 1: a daemon failed.
set -eu

usage() {
    echo "usage: $0 start|stop DIR" >&2
    exit 64
}
[ $# -eq 2 ] || usage
action=$1
dir=$2

stop() {
    for daemon in slurmd slurmctld munged; do
        pidfile="$dir/$daemon.pid"
        [ -f "$pidfile" ] || continue
        pid=$(cat "$pidfile" 2>/dev/null || true)
        case "$pid" in '' | *[!0-9]*) continue ;; esac
        kill "$pid" 2>/dev/null || true
        # Up to 10 s for a clean stop, then for good.
        i=0
        while kill -0 "$pid" 2>/dev/null && [ $i -lt 100 ]; do
            sleep 0.1
            i=$((i + 1))
        done
        kill -9 "$pid" 2>/dev/null || true
        rm -f "$pidfile"
    done
}

# A free TCP port from $1 upwards (the ports in use as ss shows them; without ss, $1 itself).
free_port() {
    port=$1
    command -v ss >/dev/null 2>&1 || {
        echo "$port"
        return
    }
    while ss -Htan 2>/dev/null | awk '{print $4}' | grep -q ":$port\$"; do
        port=$((port + 1))
    done
    echo "$port"
}

start() {
    if [ "$(id -u)" -ne 0 ]; then
        echo "a private Slurm needs root (slurmd runs jobs as their users)" >&2
        exit 2
    fi
    for program in munged slurmctld slurmd sinfo sbatch squeue; do
        if ! command -v "$program" >/dev/null 2>&1 && [ ! -x "/usr/sbin/$program" ]; then
            echo "$program is not installed (Debian: apt-get install slurm-wlm munge)" >&2
            exit 2
        fi
    done
    PATH=$PATH:/usr/sbin
    mkdir -p "$dir/state" "$dir/spool"
    dir=$(cd "$dir" && pwd)
    chmod 755 "$dir"

    # munge: a new key, its own socket.
    rm -f "$dir/munge.key"
    mungekey --create --keyfile="$dir/munge.key" >/dev/null 2>&1 ||
        dd if=/dev/urandom of="$dir/munge.key" bs=1024 count=1 2>/dev/null
    chmod 400 "$dir/munge.key"
    munged --force --key-file="$dir/munge.key" --socket="$dir/munge.socket" --pid-file="$dir/munged.pid" \
        --log-file="$dir/munged.log" --seed-file="$dir/munged.seed"

    # Ports from a base that differs between folders, then the next free ones.
    base=$((20000 + $(printf '%s' "$dir" | cksum | cut -d' ' -f1) % 20000))
    ctld_port=$(free_port "$base")
    slurmd_port=$(free_port $((ctld_port + 1)))
    host=$(hostname -s)
    cpus=$(nproc)
    cat >"$dir/slurm.conf" <<EOF
# A private single-node cluster (tools/slurm-local.sh)
ClusterName=qvlocal
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$dir/munge.socket
CredType=cred/munge
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SwitchType=switch/none
MpiDefault=none
ReturnToService=2
# Schedule every second rather than every minute: array tasks follow each other without waiting.
SchedulerType=sched/backfill
SchedulerParameters=bf_interval=1,sched_interval=1
MinJobAge=60
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=local Nodes=ALL Default=YES MaxTime=INFINITE State=UP
EOF
    SLURM_CONF=$dir/slurm.conf
    export SLURM_CONF
    if ! slurmctld -c -f "$SLURM_CONF" || ! slurmd -f "$SLURM_CONF"; then
        echo "a Slurm daemon did not start; see $dir/slurmctld.log and $dir/slurmd.log" >&2
        stop
        exit 1
    fi
    # Ready when the node is idle (a few seconds).
    i=0
    while [ $i -lt 300 ]; do
        state=$(sinfo -h -o %T 2>/dev/null || true)
        case "$state" in idle*)
            echo "SLURM_CONF=$SLURM_CONF"
            return 0
            ;;
        esac
        sleep 0.1
        i=$((i + 1))
    done
    echo "the private Slurm node did not become idle; see $dir/slurmctld.log and $dir/slurmd.log" >&2
    stop
    exit 1
}

case "$action" in
start) start ;;
stop) stop ;;
*) usage ;;
esac

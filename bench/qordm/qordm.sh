#!/bin/sh
# qordm under closed-loop load on loopback: version and user-information
# requests with 1, 100 and 1000 concurrent terminals, beside the same number
# of bare TCP round trips through a socat echo server (the ceiling: the
# least a server can do per request). Both servers are pinned to one CPU,
# the load generator to the others. Prints requests per second and p50/p99
# round trips, the user-information figures as ratios to the echo's, and
# qordm's resident memory with 1000 connections open.
# Uses the normal build (QOR_BUILD_DIR overrides it); BENCH_SECONDS sets
# the length of each run.
set -eu
cd "$(dirname "$0")/../.."
build=${QOR_BUILD_DIR:-build/normal}
seconds=${BENCH_SECONDS:-3}
daemon="$build/unix/networking/qordm/qordm"
load="$build/bench/qordm/qordm_load"
if [ ! -x "$daemon" ] || [ ! -x "$load" ]; then
    [ -f "$build/build.ninja" ] || scripts/build.sh normal
    cmake --build "$build" --target qordm qordm_load >/dev/null
fi
command -v socat >/dev/null || { echo "qordm: socat is not installed" >&2; exit 1; }

cpus=$(nproc)
if [ "$cpus" -gt 1 ]; then
    server_cpu="taskset -c 0"
    load_cpu="taskset -c 1-$((cpus - 1))"
else
    server_cpu=""
    load_cpu=""
fi

work=$(mktemp -d)
daemon_pid=
echo_pid=
cleanup() {
    [ -n "$daemon_pid" ] && kill "$daemon_pid" 2>/dev/null
    [ -n "$echo_pid" ] && kill "$echo_pid" 2>/dev/null
    # socat's per-connection children end with their connections.
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

# The terminal is this host's loopback, under whichever name it resolves to.
for name in localhost 127.0.0.1 "$(getent hosts 127.0.0.1 | awk '{ print $2; exit }')"; do
    [ -n "$name" ] && echo "USER=root" >"$work/$name"
done

base=$((20000 + $$ % 20000))
port=$base
echo_port=$((base + 1))
ulimit -n 4096 2>/dev/null || true
$server_cpu "$daemon" -nodaemon -debug -1 -nomount -port "$port" -logdir "$work" 2>"$work/qordm.log" &
daemon_pid=$!
$server_cpu socat TCP-LISTEN:"$echo_port",fork,reuseaddr,backlog=4096 PIPE 2>/dev/null &
echo_pid=$!

up() {
    tries=0
    until socat -u /dev/null TCP:127.0.0.1:"$1" 2>/dev/null; do
        tries=$((tries + 1))
        [ "$tries" -lt 100 ] || { echo "qordm: nothing listens on port $1" >&2; cat "$work/qordm.log" >&2; exit 1; }
        sleep 0.05
    done
}
up "$port"
up "$echo_port"

run() { # port type conns [pid] -> "rps p50 p99 rss"
    threads=$(( $3 < 4 ? $3 : 4 ))
    $load_cpu "$load" --port "$1" --type "$2" --conns "$3" --seconds "$seconds" \
        --threads "$threads" ${4:+--pid "$4"}
}

printf '%-6s %-9s %10s %8s %8s\n' conns request "req/s" "p50 us" "p99 us"
rss=
for conns in 1 100 1000; do
    set -- $(run "$port" 1 "$conns"); v_rps=$1 v_p50=$2 v_p99=$3
    set -- $(run "$port" 2 "$conns" "$daemon_pid"); u_rps=$1 u_p50=$2 u_p99=$3
    [ "$conns" = 1000 ] && rss=$4
    set -- $(run "$echo_port" 1 "$conns"); e_rps=$1 e_p50=$2 e_p99=$3
    printf '%-6s %-9s %10s %8s %8s\n' "$conns" version "$v_rps" "$v_p50" "$v_p99"
    printf '%-6s %-9s %10s %8s %8s\n' "$conns" userinfo "$u_rps" "$u_p50" "$u_p99"
    printf '%-6s %-9s %10s %8s %8s\n' "$conns" echo "$e_rps" "$e_p50" "$e_p99"
    awk -v c="$conns" -v u="$u_rps" -v e="$e_rps" -v up="$u_p99" -v ep="$e_p99" 'BEGIN {
        printf "%-6s userinfo/echo: throughput %.2f, p99 %.2f (goal: throughput >= 0.50)\n", c, u / e, (ep > 0 ? up / ep : 0)
    }'
done
echo "qordm resident memory with 1000 connections: ${rss} kB"

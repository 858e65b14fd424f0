#!/bin/sh
# TELNET sessions through telrund beside Debian's inetutils-telnetd, each
# started by socat on the accepted connection with a fake login that runs
# /bin/sh, in a private mount and network namespace: 100 MB of 80-byte
# lines that must all arrive, the server's CPU time per 100 MB, its peak
# memory and read/write system calls per MB, and single-keystroke round
# trips (p50, p99) through cat on a raw terminal. A C reader draining a
# bare pseudo-terminal master is the ceiling. Runs alternate; each figure is
# the median of BENCH_RUNS (5). The Debian package is unpacked into the
# build folder with apt-get download and dpkg-deb -x, never installed.
set -eu
cd "$(dirname "$0")/../.."
build=${QOR_BUILD_DIR:-build/normal}
runs=${BENCH_RUNS:-5}
lines=${BENCH_LINES:-1250000}
rounds=${BENCH_ROUNDS:-2000}
[ -f "$build/build.ninja" ] || scripts/build.sh normal
cmake --build "$build" --target qorrunterm qor_fake_login telnet_bench >/dev/null
root=$(pwd)
telrund="$root/$build/shared/clients1/qorrunterm/telrund"
login="$root/$build/tests/peers/qor_fake_login"
client="$root/$build/bench/qorrunterm/telnet_bench"

peer="$root/$build/bench/qorrunterm/inetutils-telnetd"
if [ ! -x "$peer/usr/sbin/telnetd" ]; then
    mkdir -p "$peer.deb"
    (cd "$peer.deb" && apt-get download inetutils-telnetd >/dev/null 2>&1)
    dpkg-deb -x "$peer.deb"/inetutils-telnetd_*.deb "$peer"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
mkdir -p "$work/tmp"

cpus=$(nproc)
server_cpu=""
client_cpu=""
if [ "$cpus" -gt 1 ]; then
    server_cpu="taskset -c 0"
    client_cpu="taskset -c 1-$((cpus - 1))"
fi

# A checkout under /tmp stays in sight once the private /tmp is laid over
# /tmp: it is bound into the private one first, and carried along by the
# recursive bind.
keep_checkout=""
case $root in
/tmp/*) keep_checkout="mkdir -p '$work/tmp/${root#/tmp/}'
        mount --rbind '$root' '$work/tmp/${root#/tmp/}'" ;;
esac

# One session in a namespace of its own; prints the client's figures. The
# server goes when the client ends, even a client that could not start.
session() {
    case $1 in
    telrund) server="$telrund -h" ;;
    inetutils) server="$peer/usr/sbin/telnetd -h -E $login" ;;
    esac
    unshare --mount --net --propagation private sh -c "
        mount --bind '$login' /bin/login
        $keep_checkout
        mount --rbind '$work/tmp' /tmp
        ip link set lo up
        $server_cpu socat TCP-LISTEN:23,reuseaddr EXEC:'$server',nofork &
        socat=\$!
        $client_cpu '$client' session 23 \$socat $lines $rounds
        kill \$socat 2>/dev/null
        wait"
}

median() {
    sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

field() {
    tr ' ' '\n' | sed -n "s/^$1=//p"
}

: >"$work/telrund" ; : >"$work/inetutils" ; : >"$work/pty"
i=0
while [ "$i" -lt "$runs" ]; do
    session telrund >>"$work/telrund"
    session inetutils >>"$work/inetutils"
    $client_cpu "$client" pty "$lines" >>"$work/pty"
    i=$((i + 1))
done

for f in mb mbps cpu_s_per_100mb hwm_kb syscalls_per_mb p50_us p99_us; do
    eval "t_$f=\$(field $f <\"$work/telrund\" | median)"
    eval "i_$f=\$(field $f <\"$work/inetutils\" | median)"
done
p_mbps=$(field mbps <"$work/pty" | median)

printf '%-26s %14s %14s %10s\n' "median of $runs" telrund inetutils-telnetd ratio
row() { printf '%-26s %14s %14s %10s\n' "$1" "$2" "$3" "$(awk -v a="$2" -v b="$3" 'BEGIN { printf "%.2f", a / b }')"; }
row "MB received" "$t_mb" "$i_mb"
row "throughput MB/s" "$t_mbps" "$i_mbps"
row "server CPU s per 100 MB" "$t_cpu_s_per_100mb" "$i_cpu_s_per_100mb"
row "peak memory kB" "$t_hwm_kb" "$i_hwm_kb"
row "read/write calls per MB" "$t_syscalls_per_mb" "$i_syscalls_per_mb"
row "keystroke p50 us" "$t_p50_us" "$i_p50_us"
row "keystroke p99 us" "$t_p99_us" "$i_p99_us"
printf '%-26s %14s\n' "bare pty MB/s (ceiling)" "$p_mbps"
awk -v t="$t_mbps" -v i="$i_mbps" -v p="$p_mbps" -v tc="$t_cpu_s_per_100mb" -v ic="$i_cpu_s_per_100mb" \
    -v t99="$t_p99_us" -v i99="$i_p99_us" 'BEGIN {
    printf "goals: throughput >= 1.2 x inetutils-telnetd: %s (%.2f); >= 0.8 x bare pty: %s (%.2f); CPU per MB <= inetutils-telnetd: %s; p99 <= inetutils-telnetd: %s\n",
        (t >= 1.2 * i ? "met" : "not met"), t / i, (t >= 0.8 * p ? "met" : "not met"), t / p,
        (tc <= ic ? "met" : "not met"), (t99 <= i99 ? "met" : "not met") }'

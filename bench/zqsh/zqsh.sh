#!/bin/sh
# zqsh beside its peers, in one run on a private Xvfb that listens on TCP:
#  (a) round trip of `zqsh true` (the fake daemon runs it) beside
#      `ssh localhost true` and beside the floor of an X client's life
#      (connect, one property round trip, exit);
#  (b) request operations per second beside a bare client-message
#      ping-pong between two Xlib clients;
#  (c) sequential read of a 256 MiB file through the file service at 8 KiB
#      and 64 KiB counts beside socat copying it over loopback TCP at the
#      same block size (five alternating rounds, medians).
# sshd is unpacked from its Debian package into the build tree (never
# installed) and runs in a private mount namespace on a port of its own.
# Uses the normal build (QOR_BUILD_DIR overrides it); BENCH_RUNS sets the
# number of command round trips, BENCH_SECONDS the length of the rate runs.
set -eu
cd "$(dirname "$0")/../.."
build=${QOR_BUILD_DIR:-build/normal}
runs=${BENCH_RUNS:-200}
seconds=${BENCH_SECONDS:-3}
[ -f "$build/build.ninja" ] || scripts/build.sh normal
cmake --build "$build" --target zqsh zqsh_bench zqsh_xfloor qor_zqshd_peer_daemon >/dev/null
zqsh="$(pwd)/$build/winshell/zqsh"
tool="$(pwd)/$build/bench/zqsh/zqsh_bench"
xfloor="$(pwd)/$build/bench/zqsh/zqsh_xfloor"
daemon="$(pwd)/$build/tests/peers/qor_zqshd_peer_daemon"
. bench/lib/xvfb_bench.sh

peers="$(pwd)/$build/bench/zqsh/peers"
sshd=$(command -v sshd || true)
if [ -z "$sshd" ]; then
    sshd="$peers/root/usr/sbin/sshd"
    if [ ! -x "$sshd" ]; then
        mkdir -p "$peers/debs"
        (cd "$peers/debs" && apt-get download openssh-server >/dev/null 2>&1) ||
            { echo "zqsh: cannot download openssh-server" >&2; exit 1; }
        for deb in "$peers"/debs/*.deb; do dpkg-deb -x "$deb" "$peers/root"; done
    fi
fi

bench_start_xvfb zqsh -listen tcp -noreset
display="127.0.0.1:$number"
pids=
cleanup_all() {
    for p in $pids; do kill "$p" 2>/dev/null || true; done
    bench_cleanup
}
trap cleanup_all EXIT INT TERM

# (a) command round trips
"$daemon" "$display" >"$work/daemon.out" 2>"$work/daemon.log" &
pids="$pids $!"
until grep -q ready "$work/daemon.out" 2>/dev/null; do sleep 0.05; done
# zqsh and the floor take turns in five rounds of runs/5 each, so that both
# see the same load; each figure is the median round.
rounds=5
round_runs=$((runs / rounds > 0 ? runs / rounds : 1))
zqsh_all= floor_all=
for round in 1 2 3 4 5; do
    zqsh_all="$zqsh_all $(DISPLAY=$display "$tool" time "$round_runs" "$zqsh" true)"
    floor_all="$floor_all $("$tool" time "$round_runs" "$xfloor" "$display")"
done
median() { printf '%s\n' $1 | sort -g | sed -n "$(((rounds + 1) / 2))p"; }
zqsh_ms=$(median "$zqsh_all")
floor_ms=$(median "$floor_all")

ssh_dir="$work/ssh"
mkdir -m 700 "$ssh_dir"
ssh-keygen -q -t ed25519 -N '' -f "$ssh_dir/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$ssh_dir/client_key"
cp "$ssh_dir/client_key.pub" "$ssh_dir/authorized_keys"
# sshd binds a port chosen from the process id; when another program holds
# it, sshd leaves at once and the next port is tried (ssh is not sent to a
# port whose sshd has gone, where the holder might never answer).
start_sshd() {
    ssh_cmd="ssh -F /dev/null -p $ssh_port -i $ssh_dir/client_key -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o LogLevel=ERROR -o BatchMode=yes -o GSSAPIAuthentication=no -o ConnectTimeout=5 127.0.0.1 true"
    cat >"$ssh_dir/sshd_config" <<CONF
Port $ssh_port
ListenAddress 127.0.0.1
HostKey $ssh_dir/host_key
AuthorizedKeysFile $ssh_dir/authorized_keys
PidFile none
UsePAM no
UseDNS no
StrictModes no
PermitRootLogin yes
CONF
    unshare -m sh -c "mount --bind $ssh_dir/passwd /etc/passwd && mount -t tmpfs tmpfs /run && mkdir -p /run/sshd && exec $sshd -D -e -f $ssh_dir/sshd_config" 2>"$work/sshd.log" &
    sshd_pid=$!
    pids="$pids $sshd_pid"
    tries=0
    while [ "$tries" -lt 100 ]; do
        sleep 0.05
        kill -0 "$sshd_pid" 2>/dev/null || return 1
        $ssh_cmd 2>/dev/null && return 0
        tries=$((tries + 1))
    done
    return 1
}
# sshd wants its privilege-separation user and directory: both exist only in
# its private mount namespace.
cp /etc/passwd "$ssh_dir/passwd"
grep -q '^sshd:' "$ssh_dir/passwd" || echo 'sshd:x:65533:65534::/run/sshd:/usr/sbin/nologin' >>"$ssh_dir/passwd"
attempt=0
until ssh_port=$((30000 + ($$ + attempt * 997) % 20000)) && start_sshd; do
    kill "$sshd_pid" 2>/dev/null || true
    wait "$sshd_pid" 2>/dev/null || true
    attempt=$((attempt + 1))
    [ "$attempt" -lt 5 ] || { echo "zqsh: sshd did not answer" >&2; cat "$work/sshd.log" >&2; exit 1; }
done
ssh_runs=$((runs / 4 > 0 ? runs / 4 : 1))
ssh_ms=$("$tool" time "$ssh_runs" $ssh_cmd)

# (b) request operations beside a bare ping-pong
"$tool" echo "$display" >"$work/echo.out" &
pids="$pids $!"
until [ -s "$work/echo.out" ]; do sleep 0.05; done
pingpong=$("$tool" pingpong "$display" "$(cat "$work/echo.out")" "$seconds")
requests=$(DISPLAY=$display "$tool" requests "$display" "$zqsh" "$seconds")

# (c) file-service reads beside socat
file="$work/big"
head -c $((256 << 20)) /dev/urandom >"$file"
socat_rate() { # block size -> MB/s
    port=$((ssh_port + 1))
    socat -u -b "$1" OPEN:"$file" TCP-LISTEN:"$port",bind=127.0.0.1,reuseaddr &
    sender=$!
    until ss -ltn "sport = :$port" | grep -q LISTEN; do sleep 0.02; done
    start=$(date +%s%N)
    socat -u -b "$1" TCP:127.0.0.1:"$port" STDOUT >/dev/null
    end=$(date +%s%N)
    wait "$sender" 2>/dev/null || true
    awk -v b=$((256 << 20)) -v ns=$((end - start)) 'BEGIN { printf "%.1f", b / (ns / 1e9) / 1e6 }'
}
# zqsh and socat take turns in five rounds at each block size; each figure
# is the median round.
read8= read64= socat8= socat64=
for round in 1 2 3 4 5; do
    read8="$read8 $(DISPLAY=$display "$tool" fileread "$display" "$zqsh" "$file" 8192)"
    socat8="$socat8 $(socat_rate 8192)"
    read64="$read64 $(DISPLAY=$display "$tool" fileread "$display" "$zqsh" "$file" 65536)"
    socat64="$socat64 $(socat_rate 65536)"
done
read8=$(median "$read8") socat8=$(median "$socat8")
read64=$(median "$read64") socat64=$(median "$socat64")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
printf '(a) zqsh true %8.3f ms   ssh localhost true %8.3f ms   X client floor %8.3f ms\n' "$zqsh_ms" "$ssh_ms" "$floor_ms"
printf '    zqsh/ssh %s (goal <= 0.1)   zqsh/floor %s (goal <= 1.5)\n' "$(ratio "$zqsh_ms" "$ssh_ms")" "$(ratio "$zqsh_ms" "$floor_ms")"
printf '(b) requests %s/s   ping-pong %s/s   ratio %s (goal >= 0.8)\n' "$requests" "$pingpong" "$(ratio "$requests" "$pingpong")"
printf '(c) 8 KiB: zqsh %s MB/s socat %s MB/s ratio %s   64 KiB: zqsh %s MB/s socat %s MB/s ratio %s (goal >= 0.8)\n' \
    "$read8" "$socat8" "$(ratio "$read8" "$socat8")" "$read64" "$socat64" "$(ratio "$read64" "$socat64")"

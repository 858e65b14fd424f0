# Shared by the benchmark scripts: builds one benchmark program in a
# Release tree of its own and starts a private Xvfb for it.
#   bench_build SOURCE_DIR BUILD_DIR TARGET
#   bench_start_xvfb NAME [Xvfb options...]   sets $work and $number
bench_build() {
    if [ ! -f "$2/build.ninja" ]; then
        cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    fi
    cmake --build "$2" --target "$3" >/dev/null
}

bench_start_xvfb() {
    name=$1; shift
    work=$(mktemp -d)
    server=
    trap 'bench_cleanup' EXIT INT TERM
    mkfifo "$work/displayfd"
    Xvfb -displayfd 3 -nolisten tcp "$@" -screen 0 640x480x24 3>"$work/displayfd" 2>"$work/xvfb.log" &
    server=$!
    # The server writes its display number once it is ready.
    read -r number <"$work/displayfd" || { echo "$name: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
}

bench_cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    rm -rf "$work"
}

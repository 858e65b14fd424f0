# Sourced by the benchmark scripts.
#   bench_pin DEFAULT   prints the command prefix that runs a benchmark (and
#   the server and peers it starts) on the last processor under round-robin
#   real-time scheduling when BENCH_PIN (DEFAULT when unset) is 1, so that
#   other load on a shared machine does not blur sub-millisecond figures;
#   nothing otherwise.
bench_pin() {
    if [ "${BENCH_PIN:-$1}" = 1 ]; then
        echo "chrt -r 10 taskset -c $(($(nproc) - 1))"
    fi
}

#!/bin/sh
# Builds the core as the Rust build does (-Og unless OPT says otherwise, no
# NDEBUG, unchecked indexing) with its Google Benchmark, and runs it pinned
# to one CPU (BENCH_CPU, default 1): REPS repetitions (default 10), medians reported.
# Extra arguments go to the benchmark (e.g. --benchmark_filter=MakeVarule).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/ensure-packages" cmake ninja-build libbenchmark-dev
opt=${OPT:--Og}
build="$root/target/bench-core"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE= -DCMAKE_CXX_FLAGS="$opt" -DBUILD_TESTING=OFF -DTSD_CHECK_BOUNDS=OFF >/dev/null
cmake --build "$build" --target core_bench
pin=""
command -v taskset >/dev/null 2>&1 && pin="taskset -c ${BENCH_CPU:-1}"
echo "core at $opt; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
$pin "$build/core_bench" --benchmark_repetitions="${REPS:-10}" --benchmark_report_aggregates_only=true "$@"

#!/bin/sh
# The runtime against bincode and rkyv on the same 100,000 records
# (bench/runtime_speed, a crate of its own so that the workspace's tests do
# not need rkyv). Runs PROCS processes of ROUNDS alternating rounds each,
# pinned to BENCH_CPU, and prints the table of all their rounds: medians,
# quartiles, and the ratios within each round. Samples stay in
# target/bench-runtime/samples-*.txt.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. scripts/rust-env
# shellcheck disable=SC2086 # one word per package
scripts/ensure-packages $rust_packages librust-rkyv-dev 'librust-rkyv+validation-dev' librust-rkyv-derive-dev \
    librust-bytecheck-dev
procs=${PROCS:-3}
rounds=${ROUNDS:-7}
cpu=${BENCH_CPU:-1}
export CARGO_TARGET_DIR="$root/target/bench-runtime"
scripts/cargo-local build --release --quiet --manifest-path bench/runtime_speed/Cargo.toml
bin="$CARGO_TARGET_DIR/release/runtime-speed"
pin=""
if [ -n "$cpu" ] && command -v taskset >/dev/null 2>&1; then pin="taskset -c $cpu"; fi
files=""
p=1
while [ "$p" -le "$procs" ]; do
    out="$CARGO_TARGET_DIR/samples-$p.txt"
    $pin "$bin" "$rounds" > "$out"
    grep '^#' "$out"
    files="$files $out"
    p=$((p + 1))
done
# shellcheck disable=SC2086 # one word per file
"$bin" --summarize $files

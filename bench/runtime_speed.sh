#!/bin/sh
# The runtime against bincode and rkyv on the same 100,000 records
# (bench/runtime_speed, a crate of its own so that the workspace's tests do
# not need rkyv). Runs PROCS processes of ROUNDS alternating rounds each,
# pinned to BENCH_CPU, and prints the table of all their rounds: medians,
# quartiles, and the ratios within each round. With BASELINE set to another
# tree of this repository (a `git worktree add --detach DIR COMMIT`), the
# same benchmark is built against that tree's runtime as well, the two
# builds' processes alternate, and a table is printed for each. Samples stay
# in target/bench-runtime/samples-*.txt.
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
baseline=${BASELINE:-}
export CARGO_TARGET_DIR="$root/target/bench-runtime"
scripts/cargo-local build --release --quiet --manifest-path bench/runtime_speed/Cargo.toml
bin="$CARGO_TARGET_DIR/release/runtime-speed"
if [ -n "$baseline" ]; then
    baseline=$(cd "$baseline" && pwd)
    # The same crate, its paths pointing into the baseline tree.
    crate="$CARGO_TARGET_DIR/baseline-crate"
    rm -rf "$crate"
    mkdir -p "$crate"
    cp -r bench/runtime_speed/src "$crate/"
    sed -e "s|path = \"../../runtime\"|path = \"$baseline/runtime\"|" bench/runtime_speed/Cargo.toml > "$crate/Cargo.toml"
    CARGO_TARGET_DIR="$CARGO_TARGET_DIR/baseline" \
        scripts/cargo-local build --release --quiet --manifest-path "$crate/Cargo.toml"
    baseline_bin="$CARGO_TARGET_DIR/baseline/release/runtime-speed"
fi
pin=""
if [ -n "$cpu" ] && command -v taskset >/dev/null 2>&1; then pin="taskset -c $cpu"; fi
files=""
baseline_files=""
p=1
run_baseline() {
    out="$CARGO_TARGET_DIR/samples-baseline-$p.txt"
    $pin "$baseline_bin" "$rounds" > "$out"
    baseline_files="$baseline_files $out"
}
while [ "$p" -le "$procs" ]; do
    # The baseline's process first in odd runs, second in even ones.
    if [ -n "$baseline" ] && [ $((p % 2)) -eq 1 ]; then run_baseline; fi
    out="$CARGO_TARGET_DIR/samples-$p.txt"
    $pin "$bin" "$rounds" > "$out"
    grep '^#' "$out"
    files="$files $out"
    if [ -n "$baseline" ] && [ $((p % 2)) -eq 0 ]; then run_baseline; fi
    p=$((p + 1))
done
if [ -n "$baseline" ]; then
    echo
    echo "## baseline: $baseline ($(git -C "$baseline" log -1 --format=%h))"
    # shellcheck disable=SC2086 # one word per file
    "$baseline_bin" --summarize $baseline_files
    echo
    echo "## this tree ($(git log -1 --format=%h))"
fi
# shellcheck disable=SC2086 # one word per file
"$bin" --summarize $files

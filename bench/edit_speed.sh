#!/bin/sh
# Adding values to an owned VarTessom of 100,000 strings (bench/edit_speed,
# a crate of its own): re-encoding everything, which was the only way before
# the containers could be edited, against push, extend and the builder.
# ROUNDS alternating rounds, pinned to BENCH_CPU (default 1; empty for no
# pinning); medians with quartiles.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. scripts/rust-env
# shellcheck disable=SC2086 # one word per package
scripts/ensure-packages $rust_packages
cpu=${BENCH_CPU:-1}
export CARGO_TARGET_DIR="$root/target/bench-edit"
scripts/cargo-local build --release --quiet --manifest-path bench/edit_speed/Cargo.toml
pin=""
if [ -n "$cpu" ] && command -v taskset >/dev/null 2>&1; then pin="taskset -c $cpu"; fi
$pin "$CARGO_TARGET_DIR/release/edit-speed" "${ROUNDS:-15}"

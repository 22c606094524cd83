#!/bin/sh
# Validation of #[make_varule] fields of the optional, list and map forms
# against the forms they wrap (bench/field_forms), in release, pinned to
# BENCH_CPU (default 1), ROUNDS alternating rounds (default 15) in each of
# PROCS processes (default 3): one table per process.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. scripts/rust-env
# shellcheck disable=SC2086 # one word per package
scripts/ensure-packages $rust_packages
export CARGO_TARGET_DIR="$root/target/bench-field-forms"
scripts/cargo-local build --release --quiet --manifest-path bench/field_forms/Cargo.toml
bin="$CARGO_TARGET_DIR/release/field-forms"
pin=""
if command -v taskset >/dev/null 2>&1; then pin="taskset -c ${BENCH_CPU:-1}"; fi
p=1
while [ "$p" -le "${PROCS:-3}" ]; do
    $pin "$bin" "${ROUNDS:-15}"
    p=$((p + 1))
done

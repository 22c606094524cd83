#!/bin/sh
# Clean debug build of tessom-derive next to a clean debug build of a
# syn-based derive (serde_derive), both with -j 2, in one run. Prints both
# wall times and their ratio. Needs librust-serde-derive-dev.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
work="$root/target/bench-build"
rm -rf "$work"
mkdir -p "$work/serde-side/src"
cat > "$work/serde-side/Cargo.toml" <<TOML
[package]
name = "serde-side"
version = "0.0.0"
edition = "2021"
publish = false
[dependencies]
serde_derive = "1"
[workspace]
TOML
echo "pub fn f() {}" > "$work/serde-side/src/lib.rs"
now() { date +%s.%N; }
runs=${RUNS:-3}
i=0
ours_total=0
theirs_total=0
while [ $i -lt $runs ]; do
    rm -rf "$work/target-ours" "$work/target-theirs"
    t0=$(now)
    CARGO_TARGET_DIR="$work/target-ours" "$root/scripts/cargo-local" build -q -j 2 -p tessom-derive --manifest-path "$root/Cargo.toml"
    t1=$(now)
    CARGO_TARGET_DIR="$work/target-theirs" "$root/scripts/cargo-local" build -q -j 2 --manifest-path "$work/serde-side/Cargo.toml"
    t2=$(now)
    ours=$(echo "$t1 - $t0" | bc -l)
    theirs=$(echo "$t2 - $t1" | bc -l)
    printf 'run %d: tessom-derive %.2fs, serde_derive %.2fs, ratio %.3f\n' $((i + 1)) "$ours" "$theirs" "$(echo "$ours / $theirs" | bc -l)"
    ours_total=$(echo "$ours_total + $ours" | bc -l)
    theirs_total=$(echo "$theirs_total + $theirs" | bc -l)
    i=$((i + 1))
done
printf 'mean: tessom-derive %.2fs, serde_derive %.2fs, ratio %.3f\n' \
    "$(echo "$ours_total / $runs" | bc -l)" "$(echo "$theirs_total / $runs" | bc -l)" \
    "$(echo "$ours_total / $theirs_total" | bc -l)"

#!/bin/sh
# `cargo check` of a crate with 1000 #[derive(ULE)] structs against the same
# crate with the expansion written out (by tessom-expand), as a ratio. Each
# side is checked after its dependencies are built, so only the crate itself
# (macro expansion included) is timed.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
work="$root/target/bench-check"
expand="${TSD_EXPAND:-$root/build/tessom-expand}"
count=${COUNT:-1000}
rm -rf "$work/derived/src" "$work/expanded/src"
mkdir -p "$work/derived/src" "$work/expanded/src"
for side in derived expanded; do
    cat > "$work/$side/Cargo.toml" <<TOML
[package]
name = "bench-$side"
version = "0.0.0"
edition = "2021"
publish = false
[dependencies]
tessom = { path = "$root/runtime" }
tessom-derive = { path = "$root" }
[workspace]
TOML
done
python3 - "$work/derived/src/lib.rs" "$count" <<'PY'
import sys
path, count = sys.argv[1], int(sys.argv[2])
with open(path, "w") as f:
    f.write("#![allow(dead_code)]\nuse tessom::ule::AsULE;\nuse tessom_derive::ULE;\n")
    for i in range(count):
        f.write(f"""
#[derive(Copy, Clone, ULE)]
#[repr(C, packed)]
pub struct Record{i} {{
    pub id: <u32 as AsULE>::ULE,
    pub flag: <bool as AsULE>::ULE,
    pub kind: u8,
    pub value: <u64 as AsULE>::ULE,
}}
""")
PY
# The expanded side keeps the structs and gains what the derive emits.
python3 - "$work/derived/src/lib.rs" "$work/expanded/src/lib.rs" "$expand" <<'PY'
import subprocess, sys
src, dst, tool = sys.argv[1:4]
text = open(src).read()
out = subprocess.run([tool, src], check=True, capture_output=True, text=True).stdout
# Written out, the emitted empty statements draw a lint that macro output
# does not; silence it so both sides print nothing.
body = "#![allow(redundant_semicolons)]\n" + text.replace("use tessom_derive::ULE;\n", "").replace("#[derive(Copy, Clone, ULE)]", "#[derive(Copy, Clone)]")
with open(dst, "w") as f:
    f.write(body + "\n" + out)
PY
now() { date +%s.%N; }
for side in derived expanded; do
    CARGO_TARGET_DIR="$work/target-$side" "$root/scripts/cargo-local" check -q --manifest-path "$work/$side/Cargo.toml"
done
runs=${RUNS:-5}
i=0
d_total=0
e_total=0
while [ $i -lt $runs ]; do
    for side in derived expanded; do
        touch "$work/$side/src/lib.rs"
        t0=$(now)
        CARGO_TARGET_DIR="$work/target-$side" "$root/scripts/cargo-local" check -q --manifest-path "$work/$side/Cargo.toml"
        t1=$(now)
        eval "${side}_t=$(echo "$t1 - $t0" | bc -l)"
    done
    printf 'run %d: derived %.2fs, expanded %.2fs, ratio %.3f\n' $((i + 1)) "$derived_t" "$expanded_t" "$(echo "$derived_t / $expanded_t" | bc -l)"
    d_total=$(echo "$d_total + $derived_t" | bc -l)
    e_total=$(echo "$e_total + $expanded_t" | bc -l)
    i=$((i + 1))
done
printf 'mean: derived %.2fs, expanded %.2fs, ratio %.3f\n' \
    "$(echo "$d_total / $runs" | bc -l)" "$(echo "$e_total / $runs" | bc -l)" "$(echo "$d_total / $e_total" | bc -l)"

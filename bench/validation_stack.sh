#!/bin/sh
# Stack that validating nested values uses at the depth limit
# (tessom::ule::MAX_VALIDATION_DEPTH): a derived tree node whose tail holds
# more nodes, one chain of nodes at the limit, validated on the main thread.
# For the debug and the release profile, the smallest `ulimit -s` under which
# validation succeeds, less the same for a single node.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. scripts/rust-env
work="$root/target/bench-validation-stack"
mkdir -p "$work/src"
cat > "$work/Cargo.toml" <<TOML
[package]
name = "validation-stack"
version = "0.0.0"
edition = "2021"
publish = false

[dependencies]
tessom = { path = "$root/runtime", features = ["derive"] }

[workspace]
TOML
cat > "$work/src/main.rs" <<'RUST'
use tessom::ule::{VarULE, MAX_VALIDATION_DEPTH};
use tessom::vecs::Index32;
use tessom::VarTessomSlice;

#[derive(tessom::VarULE)]
#[repr(C, packed)]
struct Node {
    tag: u8,
    kids: VarTessomSlice<Node, Index32>,
}

/// `levels` nodes, each the only kid of the one before.
fn chain(levels: usize) -> Vec<u8> {
    let mut bytes = Vec::new();
    for kid_levels in (1..levels).rev() {
        bytes.extend([7, 1, 0, 0, 0]);
        bytes.extend(u32::try_from(1 + 9 * (kid_levels - 1)).unwrap().to_le_bytes());
    }
    bytes.push(7);
    bytes
}

/// `main LEVELS`: exits 0 when LEVELS (or `limit`) nodes validate; a stack
/// overflow aborts the process.
fn main() {
    let arg = std::env::args().nth(1).unwrap();
    let levels = if arg == "limit" { MAX_VALIDATION_DEPTH } else { arg.parse().unwrap() };
    let bytes = chain(levels);
    let ok = Node::validate_bytes(std::hint::black_box(&bytes)).is_ok();
    std::process::exit(if ok { 0 } else { 1 });
}
RUST
export CARGO_TARGET_DIR="$work/target"
runs=${RUNS:-5}
# Smallest stack in KiB under which `levels` validate.
least_once() {
    lo=1; hi=65536
    while [ $((hi - lo)) -gt 1 ]; do
        mid=$(((lo + hi) / 2))
        if sh -c "ulimit -s $mid; exec \"\$0\" \"\$1\"" "$1" "$2" >/dev/null 2>&1; then hi=$mid; else lo=$mid; fi
    done
    echo $hi
}
# The median of RUNS searches: where the stack starts moves from run to run.
least() {
    i=0
    while [ $i -lt "$runs" ]; do least_once "$1" "$2"; i=$((i + 1)); done | sort -n | sed -n "$(((runs + 1) / 2))p"
}
for profile in debug release; do
    flag=""
    [ "$profile" = release ] && flag="--release"
    scripts/cargo-local build --quiet $flag --manifest-path "$work/Cargo.toml"
    bin="$CARGO_TARGET_DIR/$profile/validation-stack"
    base=$(least "$bin" 1)
    at_limit=$(least "$bin" limit)
    echo "$profile: $((at_limit - base)) KiB at the limit ($at_limit KiB in all, $base KiB for one node)"
done

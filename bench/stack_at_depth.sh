#!/bin/sh
# Stack an expansion uses at the nesting limits: on the compiler's stack
# (`syntax::max_nesting_depth`) and on the dedicated one
# (`syntax::deep_nesting_depth`, which `TSD_DEEP_STACK_BYTES` must cover).
# For each shape of deep type, the smallest `ulimit -s` under which
# tessom-expand (which expands on its main thread) still expands a derive and
# a #[make_ule] of a field of that depth, less the same for a flat field.
# Build the viewer first: cmake --build build --target tessom-expand
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
expand="${TSD_EXPAND:-$root/build/tessom-expand}"
work="$root/target/bench-stack"
mkdir -p "$work"
limit() { sed -n "s/.*$1 = \([0-9]*\);.*/\1/p" "$root/src/syntax/parser.h"; }
shallow=$(( $(limit max_nesting_depth) - 1 ))
deep=$(( $(limit deep_nesting_depth) - 1 ))
python3 - "$work" "$shallow" "$deep" <<'PY'
import sys
work, depths = sys.argv[1], [1, int(sys.argv[2]), int(sys.argv[3])]
shapes = {
    "qualified": lambda n: "<" * n + "u8" + " as AsULE>::ULE" * n,
    "parens": lambda n: "(" * n + "u8" + ")" * n,
    "references": lambda n: "&" * n + "u8",
}
for name, shape in shapes.items():
    for n in depths:
        with open(f"{work}/{name}-{n}.rs", "w") as f:
            f.write(f"#[derive(ULE)] #[repr(C, packed)] struct S {{ a: {shape(n)} }}\n")
            f.write(f"#[make_ule(TULE)] struct T {{ a: {shape(n)} }}\n")
PY
# Smallest stack in KiB under which the file expands without an error.
least() {
    lo=8; hi=65536
    while [ $((hi - lo)) -gt 4 ]; do
        mid=$(((lo + hi) / 2))
        if out=$(ulimit -s $mid; "$expand" "$1" 2>&1) && ! printf '%s' "$out" | grep -q "error:"; then
            hi=$mid
        else
            lo=$mid
        fi
    done
    echo $hi
}
for name in qualified parens references; do
    base=$(least "$work/$name-1.rs")
    at_shallow=$(least "$work/$name-$shallow.rs")
    at_deep=$(least "$work/$name-$deep.rs")
    echo "$name: $((at_shallow - base)) KiB at depth $shallow, $((at_deep - base)) KiB at depth $deep"
done

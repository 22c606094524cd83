#!/usr/bin/env python3
"""`cargo check` of crates of COUNT (1000) annotated items, each against the
same crate with the expansion written out by rustc itself
(`-Zunpretty=expanded`), so the figure does not depend on our viewer:

- #[derive(ULE)] structs,
- #[make_ule] structs,
- #[make_varule] structs,
- and zerocopy-derive's three derives on the equivalent structs, as the
  baseline of what a syn-based derive costs (when Debian packages it).

Every side is checked after its dependencies are built, so only the crate
itself, macro expansion included, is timed. The expansion is written out,
and both sides are checked, by the stable compiler with RUSTC_BOOTSTRAP=1:
the written-out code names unstable items (the prelude import, the std
derives' helpers) that only a nightly compiler accepts, and a nightly one
cannot build the proc-macro2 that Debian packages (it turns on a nightly
feature that nightly has since dropped). BENCH_TOOLCHAIN=+nightly uses
nightly instead, for the rows that do not need proc-macro2.
"""
import os
import re
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
import timing  # noqa: E402

COUNT = int(os.environ.get("COUNT", "1000"))
WORK = os.path.join(timing.ROOT, "target", "bench-check")
TARGET = os.path.join(WORK, "target")
TOOLCHAIN = [t for t in [os.environ.get("BENCH_TOOLCHAIN", "")] if t]
ENV = {"CARGO_TARGET_DIR": TARGET, "RUSTC_BOOTSTRAP": "1"}

TESSOM_DEPS = f"""tessom = {{ path = "{timing.ROOT}/runtime" }}
tessom-derive = {{ path = "{timing.ROOT}" }}
"""
ZEROCOPY_DEPS = 'zerocopy = "0.6"\n'
# BASELINE=<directory>: each of our crates is checked once more with the
# macro crate from that tree (an older commit, say), against the same twin.
BASELINE = os.path.abspath(os.environ["BASELINE"]) if os.environ.get("BASELINE") else None


def ule_items():
    yield "use tessom::ule::AsULE;\nuse tessom_derive::ULE;\n"
    for i in range(COUNT):
        yield f"""
#[derive(Copy, Clone, ULE)]
#[repr(C, packed)]
pub struct Record{i} {{
    pub id: <u32 as AsULE>::ULE,
    pub flag: <bool as AsULE>::ULE,
    pub kind: u8,
    pub value: <u64 as AsULE>::ULE,
}}
"""


def make_ule_items():
    yield "use tessom_derive::make_ule;\n"
    for i in range(COUNT):
        yield f"""
#[make_ule(Record{i}ULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Record{i} {{
    pub id: u32,
    pub flag: bool,
    pub kind: u8,
    pub value: u64,
}}
"""


def make_varule_items():
    yield "use std::borrow::Cow;\nuse tessom::VarTessom;\nuse tessom_derive::make_varule;\n"
    for i in range(COUNT):
        yield f"""
#[make_varule(Person{i}ULE)]
#[tessom::derive(Debug, Hash)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Person{i}<'a> {{
    pub age: u32,
    pub initial: char,
    pub name: Cow<'a, str>,
    tags: VarTessom<'a, str>,
}}
"""


def zerocopy_items():
    yield ("use zerocopy::byteorder::{LittleEndian, U32, U64};\n"
           "use zerocopy::{AsBytes, FromBytes, Unaligned};\n")
    for i in range(COUNT):
        yield f"""
#[derive(Copy, Clone, FromBytes, AsBytes, Unaligned)]
#[repr(C, packed)]
pub struct Record{i} {{
    pub id: U32<LittleEndian>,
    pub flag: u8,
    pub kind: u8,
    pub value: U64<LittleEndian>,
}}
"""


# (label, directory, items, dependencies)
CRATES = [
    (f"{COUNT} #[derive(ULE)]", "ule", ule_items, TESSOM_DEPS),
    (f"{COUNT} #[make_ule]", "make-ule", make_ule_items, TESSOM_DEPS),
    (f"{COUNT} #[make_varule]", "make-varule", make_varule_items, TESSOM_DEPS),
]
ZEROCOPY_CRATE = (f"{COUNT} zerocopy-derive (3 derives)", "zerocopy", zerocopy_items, ZEROCOPY_DEPS)


def zerocopy_available():
    """Installs zerocopy and its derive from Debian when Debian has them."""
    packages = ["librust-zerocopy-dev", "librust-zerocopy-derive-dev"]
    policy = subprocess.run(["apt-cache", "policy", *packages], capture_output=True, text=True).stdout
    if policy.count("Candidate:") < 2 or "Candidate: (none)" in policy:
        print("zerocopy and zerocopy-derive are not Debian packages here: that row is skipped", file=sys.stderr)
        return False
    timing.ensure_packages(*packages)
    return True


def check(path):
    timing.cargo(*TOOLCHAIN, "check", "-q", "-j", "2", "--manifest-path", os.path.join(path, "Cargo.toml"),
                 env=ENV)


def prepare_sides(directory, items, dependencies):
    """Writes the annotated crate and its written-out twin; returns both paths."""
    annotated = os.path.join(WORK, directory, "annotated")
    expanded = os.path.join(WORK, directory, "expanded")
    timing.write_crate(annotated, f"bench-{directory}-annotated", dependencies,
                "#![allow(dead_code)]\n" + "".join(items()))
    output = timing.cargo(*TOOLCHAIN, "rustc", "-q", "--profile=check", "--manifest-path",
                          os.path.join(annotated, "Cargo.toml"), "--", "-Zunpretty=expanded",
                          env=ENV, capture=True)
    # Written out, the std derives' helpers need their unstable features,
    # which the compiler names, and some lints fire that macro output does
    # not draw (empty statements, the imports the macros consumed, locals
    # and constants the macros name); both sides then print nothing.
    header = ("#![allow(internal_features, non_upper_case_globals, redundant_semicolons,"
              " unused_imports, unused_mut, unused_variables)]\n")
    features = set()
    # The first check builds the dependencies, which no timed run repeats.
    check(annotated)
    while True:
        timing.write_crate(expanded, f"bench-{directory}-expanded", dependencies,
                    "".join(f"#![feature({f})]\n" for f in sorted(features)) + header + output)
        diagnostics = subprocess.run(
            timing.pinned([timing.CARGO_LOCAL, *TOOLCHAIN, "check", "-q", "-j", "2", "--manifest-path",
                           os.path.join(expanded, "Cargo.toml")]),
            env=dict(os.environ, **ENV), capture_output=True, text=True)
        wanted = set(re.findall(r"add `#!\[feature\(([a-z0-9_]+)\)\]`", diagnostics.stderr))
        if diagnostics.returncode == 0 or not wanted - features:
            break
        features |= wanted
    if diagnostics.returncode != 0 or diagnostics.stderr.strip():
        sys.exit(f"error: the written-out {directory} crate does not check cleanly:\n{diagnostics.stderr}")
    return annotated, expanded


def main():
    timing.ensure_packages("librust-cc-dev")
    crates = list(CRATES)
    if zerocopy_available():
        crates.append(ZEROCOPY_CRATE)
    shutil.rmtree(WORK, ignore_errors=True)
    sides = []  # (label, annotated side, written-out side)
    paths = {}
    for label, directory, items, dependencies in crates:
        print(f"preparing {label}", file=sys.stderr, flush=True)
        paths[f"{directory}:annotated"], paths[f"{directory}:expanded"] = prepare_sides(directory, items, dependencies)
        sides.append((label, f"{directory}:annotated", f"{directory}:expanded"))
        if BASELINE and dependencies == TESSOM_DEPS:
            baseline = os.path.join(WORK, directory, "baseline")
            timing.write_crate(baseline, f"bench-{directory}-baseline",
                               dependencies.replace(f'path = "{timing.ROOT}"', f'path = "{BASELINE}"'),
                               "#![allow(dead_code)]\n" + "".join(items()))
            check(baseline)
            paths[f"{directory}:baseline"] = baseline
            sides.append((f"{label} (baseline)", f"{directory}:baseline", f"{directory}:expanded"))

    pairs = [(side, lambda path=path: check(path)) for side, path in paths.items()]

    def touch(side):
        os.utime(os.path.join(paths[side], "src", "lib.rs"))

    samples = timing.alternate(pairs, prepare=touch)
    rows = [(f"check, {label}", samples[annotated], samples[expanded]) for label, annotated, expanded in sides]
    timing.print_table("cargo check: each crate against its expansion written out by rustc", "annotated", "written out", rows)
    # How much each item grows when written out: the text rustc has to
    # check beyond the item itself, spaces as rustc prints them.
    print()
    for label, annotated, expanded in sides:
        sizes = [os.path.getsize(os.path.join(paths[side], "src", "lib.rs")) for side in (annotated, expanded)]
        print(f"{label}: {(sizes[1] - sizes[0]) / COUNT / 1000:.1f} KB more per item written out")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Build time of the macro crate against serde_derive, the usual syn-based
derive, both debug, -j 2:

- clean: the macro crate and everything it needs, from an empty target
  directory (cc for us; proc-macro2, quote and syn for serde_derive);
- rebuild: only the macro crate, its build script included, in a target
  directory that already has its dependencies: what a project pays when it
  adds the macro crate or moves to a new version of it, the common case,
  since most graphs have syn (or cc) built already.

Each side is a one-line crate that depends on the macro crate, built with
`-p` so that only the macro crate's graph counts.
"""
import os
import shutil
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
import timing  # noqa: E402

WORK = os.path.join(timing.ROOT, "target", "bench-build")
SIDES = {
    # name: (dependency line, package to build and clean)
    "tessom-derive": (f'tessom-derive = {{ path = "{timing.ROOT}" }}', "tessom-derive"),
    "serde_derive": ('serde_derive = "1"', "serde_derive"),
}


def manifest(side):
    return os.path.join(WORK, side, "Cargo.toml")


def target(side):
    return os.path.join(WORK, f"target-{side}")


def cargo(side, *arguments):
    timing.cargo(*arguments, "--manifest-path", manifest(side), env={"CARGO_TARGET_DIR": target(side)})


def build(side):
    cargo(side, "build", "-q", "-j", "2", "-p", SIDES[side][1])


def write_sides():
    shutil.rmtree(WORK, ignore_errors=True)
    for side, (dependency, _) in SIDES.items():
        timing.write_crate(os.path.dirname(manifest(side)), f"bench-{side}", dependency + "\n", "")


def main():
    timing.ensure_packages("librust-cc-dev", "librust-serde-derive-dev")
    write_sides()
    for side in SIDES:
        # Resolves the graph and writes the lock file, outside the timing.
        cargo(side, "generate-lockfile", "--offline")

    def prepare(name):
        kind, side = name.split(":")
        if kind == "clean":
            shutil.rmtree(target(side), ignore_errors=True)
        else:
            build(side)
            cargo(side, "clean", "-q", "-p", SIDES[side][1])

    pairs = [(f"{kind}:{side}", lambda side=side: build(side)) for kind in ("clean", "rebuild") for side in SIDES]
    samples = timing.alternate(pairs, prepare=prepare)
    rows = [("clean build", samples["clean:tessom-derive"], samples["clean:serde_derive"]),
            ("rebuild, dependencies in place", samples["rebuild:tessom-derive"], samples["rebuild:serde_derive"])]
    timing.print_table("Debug build of the macro crate, -j 2", "tessom-derive", "serde_derive", rows)


if __name__ == "__main__":
    sys.exit(main())

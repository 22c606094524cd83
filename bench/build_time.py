#!/usr/bin/env python3
"""Build time of the macro crate against serde_derive, the usual syn-based
derive, both debug, at -j 2 and at -j 8 (JOBS):

- clean: the macro crate and everything it needs, from an empty target
  directory (cc for us; proc-macro2, quote and syn for serde_derive);
- rebuild: only the macro crate, its build script included, in a target
  directory that already has its dependencies: what a project pays when it
  adds the macro crate or moves to a new version of it, the common case,
  since most graphs have syn (or cc) built already.

Each side is a one-line crate that depends on the macro crate, built with
`-p` so that only the macro crate's graph counts. Both sides are built the
way cargo builds a crate from a registry: without incremental compilation,
which cargo would otherwise turn on for our crate as a path dependency.

BASELINE=<directory> adds a third side, the macro crate from another tree
(an older commit, say), so that before and after are measured in one run.
"""
import os
import shutil
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
import timing  # noqa: E402

WORK = os.path.join(timing.ROOT, "target", "bench-build")
JOBS = [int(jobs) for jobs in os.environ.get("JOBS", "2 8").split()]
# At -j N the build runs on the first N of these.
CPUS = os.environ.get("BENCH_CPUS", "0-7")
SIDES = {
    # name: (dependency line, package to build and clean)
    "tessom-derive": (f'tessom-derive = {{ path = "{timing.ROOT}" }}', "tessom-derive"),
    "serde_derive": ('serde_derive = "1"', "serde_derive"),
}
if os.environ.get("BASELINE"):
    SIDES["baseline"] = (f'tessom-derive = {{ path = "{os.path.abspath(os.environ["BASELINE"])}" }}',
                         "tessom-derive")
ENV = {"CARGO_INCREMENTAL": "0"}


def manifest(side):
    return os.path.join(WORK, side, "Cargo.toml")


def target(side):
    return os.path.join(WORK, f"target-{side}")


def cargo(side, *arguments, on=None):
    timing.cargo(*arguments, "--manifest-path", manifest(side), env=dict(ENV, CARGO_TARGET_DIR=target(side)),
                 on=on)


def build(side, jobs):
    cargo(side, "build", "-q", "-j", str(jobs), "-p", SIDES[side][1], on=timing.first_cpus(jobs, CPUS))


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
        kind, jobs, side = name.split(":")
        if kind == "clean":
            shutil.rmtree(target(side), ignore_errors=True)
        else:
            build(side, int(jobs))
            cargo(side, "clean", "-q", "-p", SIDES[side][1])

    pairs = [(f"{kind}:{jobs}:{side}", lambda side=side, jobs=jobs: build(side, jobs))
             for jobs in JOBS for kind in ("clean", "rebuild") for side in SIDES]
    samples = timing.alternate(pairs, prepare=prepare)
    for jobs in JOBS:
        rows = []
        for kind, label in (("clean", "clean build"), ("rebuild", "rebuild, dependencies in place")):
            for side in SIDES:
                if side != "serde_derive":
                    suffix = "" if side == "tessom-derive" else " (baseline)"
                    rows.append((f"{label}{suffix}", samples[f"{kind}:{jobs}:{side}"],
                                 samples[f"{kind}:{jobs}:serde_derive"]))
        timing.print_table(f"Debug build of the macro crate, -j {jobs}, no incremental compilation",
                           "tessom-derive", "serde_derive", rows, on=timing.first_cpus(jobs, CPUS))


if __name__ == "__main__":
    sys.exit(main())

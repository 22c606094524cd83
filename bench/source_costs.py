#!/usr/bin/env python3
"""What each source of the core adds to the unit it is compiled in, for
build.rs's table of measured costs (MEASURED_COSTS): the CPU time to compile
the source less the time to compile its includes alone, with the flags the
build script uses (g++ unless CXX says otherwise, -std=c++20 -fno-rtti -Og,
no debug info), pinned to one CPU (BENCH_CPU, default 1), the median of
RUNS runs (default 5), the sources alternating within each run.

A source measured so is charged for every inline function and template
instance it uses, which a unit of several compiles once: the costs add up to
more than a unit of all of them takes. They still order and weigh the
sources well enough to balance the units; what a source adds to a unit of
all the others (the difference of two unit times) drowns in the noise of a
shared machine.

Prints the rows of the table, in path order, with each source's code cost
as build.rs counts it (code_cost below follows its rules), the sum of the
costs, and the time of one unit of the whole core.
"""
import os
import re
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE_DIRS = ["src", "src/syntax", "src/utils", "src/make_ule", "src/make_varule"]
CXX = os.environ.get("CXX", "g++")
FLAGS = ["-std=c++20", "-fno-rtti", "-Og", "-I", os.path.join(ROOT, "src")]


def sources():
    found = []
    for directory in SOURCE_DIRS:
        for name in sorted(os.listdir(os.path.join(ROOT, directory))):
            if name.endswith(".cpp"):
                found.append(f"{directory}/{name}")
    return sorted(found)


def cpu_seconds(command):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(command, check=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def compile_command(source, output, extra=()):
    pin = ["taskset", "-c", os.environ.get("BENCH_CPU", "1")] if shutil.which("taskset") else []
    return pin + [CXX, *FLAGS, *extra, "-c", source, "-o", output]


def code_cost(text):
    """build.rs's code_cost: bytes of code, comments, runs of spaces and raw
    strings' bodies left out (a raw string counts 4, a run of spaces 1)."""
    cost, i, space = 0, 0, False
    while i < len(text):
        if text.startswith(b"//", i):
            end = text.find(b"\n", i)
            i = len(text) if end < 0 else end
            continue
        raw = re.match(rb'R"([A-Za-z0-9_]*)\(', text[i:i + 40])
        if raw:
            delimiter = raw.group(1)
            end = text.find(b")" + delimiter + b'"', i + len(delimiter) + 3)
            i = len(text) if end < 0 else end + len(delimiter) + 2
            cost += 4
        elif text[i:i + 1].isspace():
            i += 1
            space = True
        else:
            cost += 1 + (1 if space else 0)
            space = False
            i += 1
    return cost


def main():
    runs = int(os.environ.get("RUNS", "5"))
    work = tempfile.mkdtemp(prefix="tessom-costs-")
    probes = {}
    for source in sources():
        path = os.path.join(ROOT, source)
        with open(path, "rb") as f:
            text = f.read()
        includes = [line for line in text.decode().splitlines() if re.match(r"\s*#\s*include", line)]
        probe = os.path.join(work, source.replace("/", "_"))
        with open(probe, "w") as f:
            f.write("\n".join(includes) + "\n")
        probes[source] = (path, probe, code_cost(text))
    whole = os.path.join(work, "whole.cpp")
    with open(whole, "w") as f:
        f.write("".join(f'#include "{path}"\n' for path, _, _ in probes.values()))

    output = os.path.join(work, "out.o")
    whole_times, alone, includes = [], {s: [] for s in probes}, {s: [] for s in probes}
    for run in range(runs):
        for source, (path, probe, _) in probes.items():
            # The includes-only file lives elsewhere: -iquote finds what the
            # source names relative to its own directory.
            directory = ["-iquote", os.path.dirname(path)]
            alone[source].append(cpu_seconds(compile_command(path, output)))
            includes[source].append(cpu_seconds(compile_command(probe, output, directory)))
        whole_times.append(cpu_seconds(compile_command(whole, output)))
        print(f"run {run + 1} of {runs}", file=sys.stderr, flush=True)
    shutil.rmtree(work, ignore_errors=True)

    total = 0
    for source, (_, _, code) in probes.items():
        millis = max(1, round(1000 * (statistics.median(alone[source]) - statistics.median(includes[source]))))
        total += millis
        print(f'    ("{source}", {millis}, {code}),')
    print(f"\nsum of the sources: {total} ms; one unit of the whole core: {1000 * statistics.median(whole_times):.0f} ms "
          f"({CXX}, load average {os.getloadavg()[0]:.1f})")


if __name__ == "__main__":
    sys.exit(main())

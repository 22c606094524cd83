"""What the build and check benchmarks share: running a command pinned to
the benchmark's CPUs, timing it, and printing medians side by side.

The machine these figures come from is small and shared, so every side is
pinned to the same CPUs, the sides alternate within each run (a burst of
load then falls on all of them rather than on one), and the table shows
medians of wall time and of the CPU time the command and its children used:
CPU time moves much less than wall time when other work competes for the
cores, and a ratio that holds in both is a ratio to trust.
"""
import os
import resource
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CARGO_LOCAL = os.path.join(ROOT, "scripts", "cargo-local")


def runs():
    return int(os.environ.get("RUNS", "5"))


def cpus():
    """BENCH_CPUS as taskset reads it (default "0,1"; empty: no pinning)."""
    return os.environ.get("BENCH_CPUS", "0,1")


def first_cpus(count, listed):
    """The first `count` CPUs of a taskset list such as "0-3,8", as a list
    taskset reads: a benchmark at -j N runs on N cores of the ones given."""
    chosen = []
    for part in listed.split(","):
        low, _, high = part.partition("-")
        chosen.extend(range(int(low), int(high or low) + 1))
    return ",".join(str(cpu) for cpu in chosen[:count])


def pinned(command, on=None):
    """The command under taskset on the CPUs `on` (default: BENCH_CPUS), so
    that each side gets the same cores."""
    on = cpus() if on is None else on
    if on and shutil.which("taskset"):
        return ["taskset", "-c", on] + command
    return command


def cargo(*arguments, env=None, capture=False, on=None):
    """scripts/cargo-local with the arguments, pinned; its output is
    returned when `capture`, otherwise left on the terminal."""
    full_env = dict(os.environ)
    full_env.update(env or {})
    result = subprocess.run(pinned([CARGO_LOCAL, *arguments], on), env=full_env, check=False,
                            stdout=subprocess.PIPE if capture else None, text=True)
    if result.returncode != 0:
        sys.exit(f"error: cargo {' '.join(arguments)} failed (exit {result.returncode})")
    return result.stdout


def ensure_packages(*packages):
    subprocess.run([os.path.join(ROOT, "scripts", "ensure-packages"), *packages], check=True)


def write_crate(path, name, dependencies, source):
    """A one-file crate outside any workspace; `dependencies` ends in a newline."""
    os.makedirs(os.path.join(path, "src"), exist_ok=True)
    with open(os.path.join(path, "Cargo.toml"), "w") as f:
        f.write(f"""[package]
name = "{name}"
version = "0.0.0"
edition = "2021"
publish = false
[dependencies]
{dependencies}[workspace]
""")
    with open(os.path.join(path, "src", "lib.rs"), "w") as f:
        f.write(source)


def timed(action):
    """Wall and CPU seconds of `action()`, which runs child processes."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    action()
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def alternate(pairs, prepare=None):
    """Runs each (name, action) pair RUNS times, the order of the sides
    reversed every other run, and returns {name: [(wall, cpu), ...]}.
    `prepare(name)` runs untimed before each timed action."""
    samples = {name: [] for name, _ in pairs}
    for run in range(runs()):
        order = pairs if run % 2 == 0 else list(reversed(pairs))
        for name, action in order:
            if prepare:
                prepare(name)
            samples[name].append(timed(action))
        line = ", ".join(f"{name} {samples[name][-1][0]:.2f}s" for name, _ in pairs)
        print(f"run {run + 1}: {line}", file=sys.stderr, flush=True)
    return samples


def medians(samples):
    return (statistics.median(s[0] for s in samples), statistics.median(s[1] for s in samples))


def load():
    return " ".join(open("/proc/loadavg").read().split()[:3])


def print_table(title, left, right, rows, on=None):
    """rows: (label, left samples, right samples); the ratios are left/right."""
    on = cpus() if on is None else on
    print(f"\n{title}\nmedians of {runs()} alternating runs, pinned to CPUs {on or 'any'}; "
          f"load average at the end: {load()}\n")
    heads = [f"{left} wall", f"{right} wall", "ratio", f"{left} CPU", f"{right} CPU", "ratio"]
    print("| Measure".ljust(50) + "".join(f"| {h} " for h in heads) + "|")
    print("|" + "-" * 49 + "".join("|" + "-" * (len(h) + 1) + ":" for h in heads) + "|")
    for label, ours, theirs in rows:
        (lw, lc), (rw, rc) = medians(ours), medians(theirs)
        cells = [f"{lw:.2f}s", f"{rw:.2f}s", f"{lw / rw:.2f}", f"{lc:.2f}s", f"{rc:.2f}s", f"{lc / rc:.2f}"]
        print(f"| {label}".ljust(50) + "".join(f"| {c.rjust(len(h))} " for c, h in zip(cells, heads)) + "|")

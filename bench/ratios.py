#!/usr/bin/env python3
"""Runs the benchmarks that compare the system with a peer, RUNS times each, and prints every
ratio's minimum, median and maximum with the load average before and after.

    bench/ratios.py BUILD_DIR [RUNS [BENCHMARK...]]

BUILD_DIR is a build with the benchmarks (build or build-ci); RUNS defaults to 5; naming
benchmarks (BM_EmptyCalls ...) runs those only. The peers
need Debian's sqlite3 and python3-xlwt.

A benchmark that cannot measure (not built, its peer missing or failing, a wrong result) is
not run again; the others still run, and the script ends by listing those that could not
measure, each with why, and the command that builds those not built, with status 1.
"""
import json
import os
import shlex
import statistics
import subprocess
import sys

# (binary under BUILD_DIR/bench, benchmark filter, counters to report)
RUNS = [
    ("server/bench_load", "BM_EmptyCalls",
     ["orlim_per_s", "bare_per_s", "plain_per_s", "plain_ratio", "bare_ratio", "orlim_cpu_us", "bare_cpu_us",
      "plain_cpu_us"]),
    ("server/bench_provider", "BM_OpenRows", ["open_ms", "direct_ms", "ratio", "sqlite3_ms", "shell_ratio"]),
    ("platform/ui/bench_start", "BM_StartToMainWindow",
     ["client_ms", "window_ms", "ratio", "client_MB", "window_MB", "memory_ratio"]),
    ("platform/widgets/bench_grid", "BM_SaveBesideXlwt",
     ["save_ms", "xlwt_ms", "ratio", "peak_MB", "xlwt_peak_MB", "memory_ratio"]),
    ("server/bench_inspection", "BM_CCMBigCase",
     ["client_fetch_x", "client_apply_x", "server_fetch_x", "server_apply_x"]),
]


def load():
    return " ".join(open("/proc/loadavg").read().split()[:3])


def build_command(build, targets):
    """The command that builds TARGETS in the build folder BUILD: the tree's build script for
    its own build/ (which it configures first where needed), cmake for another folder."""
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if os.path.realpath(build) == os.path.realpath(os.path.join(top, "build")):
        script = os.path.relpath(os.path.join(top, "scripts", "build-tree.sh"))
        return " ".join(["bash", shlex.quote(script)] + targets)
    return " ".join(["cmake", "--build", shlex.quote(build), "--target"] + targets)


def measure(path, name, runs, counters, env):
    """Runs one benchmark RUNS times: ({run name: {counter: [values]}}, None), or (None, why)
    at the first run that could not measure."""
    seen = {}
    for _ in range(runs):
        out = subprocess.run([path, "--benchmark_filter=" + name, "--benchmark_format=json"],
                             capture_output=True, text=True, env=env)
        if out.returncode != 0:
            said = [line for line in out.stderr.splitlines() if line.strip()]
            return None, "; ".join(said[-3:]) or "status %d" % out.returncode
        try:
            benchmarks = json.loads(out.stdout)["benchmarks"]
        except (ValueError, KeyError, TypeError):
            return None, "no report in its output"
        for b in benchmarks:
            if b.get("error_occurred"):
                return None, b.get("error_message", "error")
            row = seen.setdefault(b["run_name"], {c: [] for c in counters})
            for c in counters:
                if c in b:
                    row[c].append(b[c])
    return seen, None


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    only = set(sys.argv[3:])
    env = dict(os.environ, PATH="/usr/bin:" + os.environ.get("PATH", ""))
    chosen = [r for r in RUNS if not only or r[1] in only]
    failed = []
    unbuilt = []  # their targets, named as the binaries
    for binary, name, counters in chosen:
        path = os.path.join(build, "bench", binary)
        loads = [load()]
        if os.access(path, os.X_OK):
            seen, why = measure(path, name, runs, counters, env)
        else:
            seen, why = None, "not built (%s)" % path
            unbuilt.append(os.path.basename(binary))
        loads.append(load())
        if seen is None:
            print("%s: could not measure: %s" % (binary, why), file=sys.stderr, flush=True)
            failed.append((binary, why))
            continue
        print("%s (%d runs; load average %s before, %s after)" % (binary, runs, loads[0], loads[1]), flush=True)
        for run_name, row in seen.items():
            print("  " + run_name)
            for c, v in row.items():
                if v:
                    print("    %-14s min %9.3f  median %9.3f  max %9.3f" % (c, min(v), statistics.median(v), max(v)))
    if failed:
        sys.stdout.flush()
        print("%d of %d benchmarks could not measure:" % (len(failed), len(chosen)), file=sys.stderr)
        for binary, why in failed:
            print("  %s: %s" % (binary, why), file=sys.stderr)
        if unbuilt:
            print("to build those not built: %s" % build_command(build, unbuilt), file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()

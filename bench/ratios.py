#!/usr/bin/env python3
"""Runs the benchmarks that compare the system with a peer, RUNS times each, and prints every
ratio's minimum, median and maximum with the load average before and after.

    bench/ratios.py BUILD_DIR [RUNS [BENCHMARK...]]

BUILD_DIR is a build with the benchmarks (build or build-ci); RUNS defaults to 5; naming
benchmarks (BM_EmptyCalls ...) runs those only. The peers
need Debian's sqlite3 and python3-xlwt.
"""
import json
import os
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


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    only = set(sys.argv[3:])
    env = dict(os.environ, PATH="/usr/bin:" + os.environ.get("PATH", ""))
    for binary, name, counters in RUNS:
        if only and name not in only:
            continue
        path = os.path.join(build, "bench", binary)
        seen = {}
        loads = [load()]
        for _ in range(runs):
            out = subprocess.run([path, "--benchmark_filter=" + name, "--benchmark_format=json"],
                                 capture_output=True, text=True, env=env)
            if out.returncode != 0:
                sys.exit(path + " failed:\n" + out.stderr[-2000:])
            for b in json.loads(out.stdout)["benchmarks"]:
                if b.get("error_occurred"):
                    sys.exit(path + ": " + b.get("error_message", "error"))
                row = seen.setdefault(b["run_name"], {c: [] for c in counters})
                for c in counters:
                    if c in b:
                        row[c].append(b[c])
        loads.append(load())
        print("%s (%d runs; load average %s before, %s after)" % (binary, runs, loads[0], loads[1]))
        for run_name, row in seen.items():
            print("  " + run_name)
            for c, v in row.items():
                if v:
                    print("    %-14s min %9.3f  median %9.3f  max %9.3f" % (c, min(v), statistics.median(v), max(v)))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""A 4000 x 3000 JPEG shrunk to 2048 on its longer side (JPEG quality 80) by our
shrink_picture and by ImageMagick's convert, in the same run: wall time, processor time and
peak memory of each, best and median of several runs.

    bench/platform/image/compare.py [BUILD_DIR] [RUNS]

BUILD_DIR defaults to ./build; convert is looked up on PATH (package imagemagick)."""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def run(cmd):
    """Wall seconds, processor seconds and peak resident memory (MB) of one run of cmd."""
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    err = proc.stderr.read().decode(errors="replace")
    proc.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{cmd[0]} failed: {err.strip()}")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0


def identify(path):
    """Width and height from a JPEG's frame header."""
    with open(path, "rb") as f:
        data = f.read()
    i = 2
    while i + 9 < len(data):
        if data[i] != 0xFF:
            i += 1
            continue
        marker = data[i + 1]
        if marker in (0xC0, 0xC1, 0xC2):
            return int.from_bytes(data[i + 7:i + 9], "big"), int.from_bytes(data[i + 5:i + 7], "big")
        i += 2 + int.from_bytes(data[i + 2:i + 4], "big")
    return None


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    ours = os.path.join(build, "bench", "platform", "image", "shrink_picture")
    convert = shutil.which("convert")
    if not os.path.exists(ours):
        sys.exit(f"{ours} not built (ninja -C {build} shrink_picture)")
    if not convert:
        sys.exit("ImageMagick's convert is not on PATH (apt-get install imagemagick)")
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "camera.jpg")
        subprocess.run([ours, "--make", "4000", "3000", src], check=True)
        tools = {
            "shrink_picture": [ours, src, os.path.join(tmp, "ours.jpg"), "2048"],
            "convert": [convert, src, "-resize", "2048x2048", "-quality", "80", os.path.join(tmp, "im.jpg")],
        }
        results = {name: [] for name in tools}
        for _ in range(runs):  # interleaved, so that both see the same machine
            for name, cmd in tools.items():
                results[name].append(run(cmd))
        print(f"input: 4000 x 3000 JPEG of {os.path.getsize(src) / 1048576:.2f} MB, {runs} runs each")
        print(f"{'tool':16}{'wall best':>11}{'median':>9}{'cpu median':>12}{'peak MB':>9}{'output':>12}")
        summary = {}
        for name, rows in results.items():
            walls = [r[0] for r in rows]
            cpus = [r[1] for r in rows]
            peak = max(r[2] for r in rows)
            out = tools[name][-1] if name == "convert" else tools[name][2]
            w, h = identify(out) or (0, 0)
            summary[name] = (statistics.median(walls), peak)
            print(f"{name:16}{min(walls) * 1000:9.0f}ms{statistics.median(walls) * 1000:7.0f}ms"
                  f"{statistics.median(cpus) * 1000:10.0f}ms{peak:9.1f}{f'{w}x{h}':>12}")
        ours_wall, ours_peak = summary["shrink_picture"]
        im_wall, im_peak = summary["convert"]
        print(f"shrink_picture / convert: time {ours_wall / im_wall:.2f}, peak memory {ours_peak / im_peak:.2f}")


if __name__ == "__main__":
    main()

#!/usr/bin/env bash
# bench/ratios.py runs every benchmark even when one cannot measure, and ends by naming those
# that could not, with status 1, and the command that builds those not built.
#   tests/scripts/ratios-goes-on.sh RATIOS_SCRIPT
# Runs a copy of the script in a scratch tree, from its bench/ folder (not the tree's top:
# the command it names must work from where it ran), over the build folder build/ of stand-in
# benchmarks: the first one and the last two measure, bench_provider fails as it does without
# its peer (a line on stderr, status 1), bench_start prints what is not a report, and
# bench_inspection was not built; then, from the folder that holds the tree, over another build
# folder, build-ci/, where none is. The tree's build script is a stand-in that notes what it
# was asked to build.
set -u
ratios=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/tree/bench" "$scratch/tree/build-ci" "$scratch/tree/scripts" && cp "$ratios" "$scratch/tree/bench/ratios.py"
printf 'echo "$*" >>"%s"\n' "$scratch/built" >"$scratch/tree/scripts/build-tree.sh"
bench=$scratch/tree/build/bench
mkdir -p "$bench/server" "$bench/platform/ui" "$bench/platform/widgets"

# fake PATH BODY: a stand-in benchmark that counts its runs in PATH.runs, then runs BODY.
fake() {
  printf '#!/bin/sh\necho run >>"$0.runs"\n%s\n' "$2" >"$bench/$1"
  chmod +x "$bench/$1"
}
report='name=${1#--benchmark_filter=}
printf "{\"benchmarks\": [{\"run_name\": \"%s\", \"ratio\": 2.5, \"plain_ratio\": 3.5}]}\n" "$name"'
fake server/bench_load "$report"
fake server/bench_provider 'echo "bench_provider: the sqlite3 shell did not run (Debian package sqlite3) (BM_OpenRows/1000)" >&2; exit 1'
fake platform/ui/bench_start 'echo "no report here"'
fake platform/widgets/bench_grid "$report"

(cd "$scratch/tree/bench" && python3 ratios.py ../build 2 >"$scratch/out" 2>"$scratch/err")
status=$?
(cd "$scratch" && python3 tree/bench/ratios.py tree/build-ci 1 >"$scratch/out-ci" 2>"$scratch/err-ci")
status_ci=$?
# The command it names for build/, run from the folder it ran in (when it is the tree's build
# script, a stand-in here).
hint=$(tail -n 1 "$scratch/err" | sed -n 's/^to build those not built: //p')
case $hint in
  "bash "*) (cd "$scratch/tree/bench" && eval "$hint" >"$scratch/out-hint" 2>&1) ;;
  *) : >"$scratch/out-hint" ;;
esac

failed=0
expect() {
  if eval "$2"; then
    echo "ok: $1"
  else
    echo "FAILED: $1"
    failed=1
  fi
}
runs() { [ -f "$bench/$1.runs" ] && wc -l <"$bench/$1.runs" || echo 0; }
expect "status 1" '[ "$status" -eq 1 ]'
expect "the benchmarks that measure ran twice each, also after one that failed" \
  '[ "$(runs server/bench_load)" -eq 2 ] && [ "$(runs platform/widgets/bench_grid)" -eq 2 ]'
expect "their ratios are printed" \
  'grep -q "^server/bench_load (2 runs" "$scratch/out" && grep -q "^platform/widgets/bench_grid (2 runs" "$scratch/out" &&
   grep -q "ratio .*median     2.500" "$scratch/out"'
expect "a benchmark that failed is not run again" \
  '[ "$(runs server/bench_provider)" -eq 1 ] && [ "$(runs platform/ui/bench_start)" -eq 1 ]'
expect "it ends with the list of those that could not measure, each with why" \
  'tail -n 5 "$scratch/err" | head -n 1 | grep -q "^3 of 5 benchmarks could not measure:$" &&
   tail -n 4 "$scratch/err" | head -n 3 | grep -q "server/bench_provider.*the sqlite3 shell did not run (Debian package sqlite3)" &&
   tail -n 4 "$scratch/err" | head -n 3 | grep -q "platform/ui/bench_start.*no report" &&
   tail -n 4 "$scratch/err" | head -n 3 | grep -q "server/bench_inspection.*not built"'
expect "then the command that builds the one not built in build/ (the tree's build script)" \
  '[[ $hint =~ ^bash\ [^\ ]*build-tree\.sh\ bench_inspection$ ]]'
expect "that command, run from the folder ratios.py ran in, runs the tree's build script" \
  '[ "$(cat "$scratch/built" 2>/dev/null)" = bench_inspection ]'
expect "in another build folder, where none is built, the command that builds them all there" \
  '[ "$status_ci" -eq 1 ] &&
   tail -n 1 "$scratch/err-ci" | grep -q ": cmake --build tree/build-ci --target bench_load bench_provider bench_start bench_grid bench_inspection$"'
expect "no Python traceback" '! grep -q Traceback "$scratch/err" "$scratch/err-ci"'
if [ "$failed" -ne 0 ]; then
  sed 's/^/  stdout: /' "$scratch/out"
  sed 's/^/  stderr: /' "$scratch/err"
  sed 's/^/  stderr (build-ci): /' "$scratch/err-ci"
  sed 's/^/  the build command: /' "$scratch/out-hint"
fi
exit "$failed"

#!/usr/bin/env bash
# Runs tests of the build tree on a busy machine: starts LOOPS busy loops, runs ctest ROUNDS
# times beside them and ends the loops however it ends (done, failed, interrupted or killed by
# a signal it can catch). Each round prints ctest's summary line and the load average.
#   scripts/loaded-tests.sh [-n LOOPS] [-r ROUNDS] [-b BUILD] [-- CTEST-ARGS...]
# LOOPS defaults to 24, ROUNDS to 6, BUILD to build. The ctest arguments choose the tests,
# for instance:
#   scripts/loaded-tests.sh -n 24 -r 6 -- -R 'Render|MemoryPromise|Heap|ReplyMemory'
#   scripts/loaded-tests.sh -n 24 -r 2 -- -LE cards -j8
# Ends with status 0 when every round passed, 1 when one failed (ctest's output of the failed
# tests is in BUILD/Testing/Temporary/LastTestsFailed-ROUND.log), 2 on a wrong argument.
set -euo pipefail
cd "$(dirname "$0")/.."

loops=24 rounds=6 build=build
while getopts "n:r:b:h" opt; do
  case $opt in
    n) loops=$OPTARG ;;
    r) rounds=$OPTARG ;;
    b) build=$OPTARG ;;
    *) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
  esac
done
shift $((OPTIND - 1))  # getopts stops at "--" and takes it
[[ $loops =~ ^[0-9]+$ && $rounds =~ ^[1-9][0-9]*$ ]] || { echo "loaded-tests: LOOPS and ROUNDS are numbers" >&2; exit 2; }
[[ -d $build ]] || { echo "loaded-tests: no build tree $build (bash scripts/build-tree.sh builds it)" >&2; exit 2; }

# The loops' process ids, each ended when the script ends.
busy=()
stop_loops() {
  ((${#busy[@]})) && kill "${busy[@]}" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap stop_loops EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
for ((i = 0; i < loops; i++)); do
  # A loop of the shell's own ends when it is killed; `yes` would only stop on SIGPIPE.
  bash -c 'while :; do :; done' &
  busy+=($!)
done

mkdir -p "$build/Testing/Temporary"
failed=0
for ((round = 1; round <= rounds; round++)); do
  start=$(date +%s)
  if ctest --test-dir "$build" --output-on-failure "$@" >"$build/Testing/loaded-round.log" 2>&1; then
    result=passed
  else
    result=FAILED
    failed=$((failed + 1))
    cp "$build/Testing/loaded-round.log" "$build/Testing/Temporary/LastTestsFailed-$round.log"
  fi
  summary=$(grep -E 'tests passed|No tests were found' "$build/Testing/loaded-round.log" | tail -n 1 || true)
  echo "round $round/$rounds: $result in $(($(date +%s) - start)) s, load $(cut -d' ' -f1-3 /proc/loadavg): $summary"
  if [[ $result == FAILED ]]; then
    sed -n '/The following tests FAILED/,$p' "$build/Testing/loaded-round.log" | grep -E '^\s+[0-9]+ - ' || true
  fi
done
rm -f "$build/Testing/loaded-round.log"
echo "$((rounds - failed)) of $rounds rounds passed beside $loops busy loops"
((failed == 0))

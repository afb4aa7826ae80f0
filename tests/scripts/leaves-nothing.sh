#!/usr/bin/env bash
# A program run by hand (a benchmark, a picture tool) leaves nothing of its own behind: run
# once where a desktop session names a runtime folder and once where none does, it leaves that
# folder as it found it, nothing in the temporary folder but the programs' own runtime folder
# (TMPDIR/orlim-UID, empty), and says nothing of a missing XDG_RUNTIME_DIR (Qt would, and make
# TMPDIR/runtime-USER) nor what the offscreen platform does not support (propagateSizeHints(),
# said for each window whose size limits change, and the like; platform/ui/PlatformNoise.h).
#   tests/scripts/leaves-nothing.sh PROGRAM [ARG...]
# An argument @OUT@ stands for a scratch folder for the program's own output.
set -u
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0

# run NAME [VARIABLE=VALUE...]: the program under a new TMPDIR and the environment given.
run() {
  local name=$1
  shift
  rm -rf "$scratch/tmp" "$scratch/runtime" "$scratch/out"
  mkdir -m 0700 "$scratch/tmp" "$scratch/runtime" "$scratch/out"
  local args=()
  for a in "${program[@]}"; do args+=("${a//@OUT@/$scratch/out}"); done
  env "$@" TMPDIR="$scratch/tmp" "${args[@]}" >"$scratch/stdout" 2>"$scratch/stderr" </dev/null
  local status=$?
  local problem=""
  [ "$status" -eq 0 ] || problem="status $status"
  grep -q "XDG_RUNTIME_DIR\|runtime-" "$scratch/stderr" && problem="$problem; said: $(grep -m1 "XDG_RUNTIME_DIR\|runtime-" "$scratch/stderr")"
  grep -q "This plugin does not support" "$scratch/stderr" &&
    problem="$problem; said $(grep -c "This plugin does not support" "$scratch/stderr") times: $(grep -m1 "This plugin does not support" "$scratch/stderr")"
  local own left
  own=orlim-$(id -u)
  left=$(cd "$scratch/tmp" && find . -mindepth 1 ! -path "./$own" | sort | tr '\n' ' ')
  [ -z "$left" ] || problem="$problem; left in TMPDIR: $left"
  left=$(cd "$scratch/runtime" && find . -mindepth 1 | sort | tr '\n' ' ')
  [ -z "$left" ] || problem="$problem; left in the runtime folder: $left"
  if [ -n "$problem" ]; then
    echo "$name: ${problem#; }"
    tail -5 "$scratch/stderr"
    failed=1
  else
    echo "$name: ok"
  fi
}

program=("$@")
run "with XDG_RUNTIME_DIR" XDG_RUNTIME_DIR="$scratch/runtime"
run "without XDG_RUNTIME_DIR" -u XDG_RUNTIME_DIR
exit $failed

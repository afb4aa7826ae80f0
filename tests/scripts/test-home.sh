#!/usr/bin/env bash
# A test program writes nothing into the home it is started with: what it and the programs it
# starts keep per user (Qt's settings such as the file dialog's history, caches) stays in the
# tests' own home in the build tree.
#   tests/scripts/test-home.sh TEST_PROGRAM [ARGUMENT...]
# Runs the program as on a fresh machine, with HOME and the XDG folders of user files in empty
# scratch folders; it must pass and leave them empty.
set -u
program=$1
shift
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/home" "$scratch/config" "$scratch/cache" "$scratch/data" "$scratch/state"
HOME=$scratch/home XDG_CONFIG_HOME=$scratch/config XDG_CACHE_HOME=$scratch/cache \
  XDG_DATA_HOME=$scratch/data XDG_STATE_HOME=$scratch/state "$program" "$@" >"$scratch/log" 2>&1
status=$?
left=$(cd "$scratch" && find home config cache data state -mindepth 1)
failed=0
if [ "$status" -ne 0 ]; then
  echo "FAILED: $(basename "$program") ended with status $status:"
  tail -n 20 "$scratch/log"
  failed=1
fi
if [ -n "$left" ]; then
  echo "FAILED: $(basename "$program") wrote into the home it was given:"
  echo "$left" | sed 's/^/  /'
  failed=1
fi
[ "$failed" -eq 1 ] || echo "ok: $(basename "$program") passed and left the home it was given empty"
exit "$failed"

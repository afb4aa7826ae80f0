#!/usr/bin/env bash
# ./run checks for a display before it installs, builds or starts anything.
#   tests/scripts/run-display.sh RUN_SCRIPT
# Each case runs a copy of the script alone in an empty folder, its server's address one that
# nothing holds (port 0: any free port). Past the check it stops at once on the missing
# scripts/install-deps.sh (status 127); stopped at the check it exits 1 with one line on
# stderr, nothing on stdout, and has made nothing beside itself.
set -u
run=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0

# case NAME stop|pass [VARIABLE=VALUE...]
case_() {
  local name=$1 expect=$2 status
  shift 2
  rm -rf "$scratch/tree" && mkdir "$scratch/tree" && cp "$run" "$scratch/tree/run"
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ORLIM_SERVER=127.0.0.1:0 "$@" bash "$scratch/tree/run" \
    >"$scratch/out" 2>"$scratch/err" </dev/null
  status=$?
  local problem=""
  if [ "$expect" = stop ]; then
    [ "$status" -eq 1 ] || problem="status $status, not 1"
    [ -s "$scratch/out" ] && problem="$problem; printed on stdout"
    [ "$(wc -l <"$scratch/err")" -eq 1 ] || problem="$problem; not one line on stderr"
    grep -q "xvfb-run ./run" "$scratch/err" || problem="$problem; does not say how to run it"
    [ "$(ls -A "$scratch/tree")" = run ] || problem="$problem; made $(ls -A "$scratch/tree" | tr '\n' ' ')"
  else
    [ "$status" -eq 127 ] || problem="status $status: did not go on past the check"
  fi
  if [ -n "$problem" ]; then
    echo "FAILED: $name: $problem"
    sed 's/^/  stderr: /' "$scratch/err"
    failed=$((failed + 1))
  else
    echo "ok: $name"
  fi
}

case_ "no display at all" stop
case_ "Qt's X11 platform chosen, no display" stop QT_QPA_PLATFORM=xcb
case_ "an empty DISPLAY" stop DISPLAY=
case_ "an X11 display" pass DISPLAY=:99
case_ "a Wayland display" pass WAYLAND_DISPLAY=wayland-9
case_ "Qt's screen-less platform" pass QT_QPA_PLATFORM=offscreen
exit $((failed > 0))

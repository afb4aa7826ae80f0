#!/usr/bin/env bash
# ./run on an address that another program listens on (another user's ./run, another server)
# says so in one line, with how to run on another address, and starts nothing.
#   tests/scripts/run-address.sh RUN_SCRIPT
# Each case runs a copy of the script in a scratch tree whose scripts/install-deps.sh and
# scripts/build-tree.sh, and cmake on PATH, only note that they ran, and which has no build/.
# Stopped at the address it exits 1 with one line on stderr, nothing on stdout, has installed
# and built nothing and made nothing beside itself; past it, it installs and builds, then
# stops at the first program missing from build/.
set -u
run=$1
scratch=$(mktemp -d)
listener=""
trap '[ -z "$listener" ] || kill "$listener" 2>/dev/null; rm -rf "$scratch"' EXIT
failed=0

# A program that listens on HOST, any free port, until it is killed; prints the port.
listen() {
  rm -f "$scratch/port"
  python3 -c '
import socket, sys, time
s = socket.socket(socket.AF_INET6 if ":" in sys.argv[1] else socket.AF_INET)
s.bind((sys.argv[1], 0))
s.listen()
print(s.getsockname()[1], flush=True)
time.sleep(600)
' "$1" >"$scratch/port" &
  listener=$!
  for _ in $(seq 1 50); do
    [ -s "$scratch/port" ] && return 0
    sleep 0.1
  done
  echo "setup: the listener did not start"
  exit 1
}

# A port that nothing listens on now.
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# Stand-ins that note their name in $scratch/calls when they run. install-deps brings python3
# (which the address check runs) into bin-bare, the PATH of a machine that lacks it: the
# interpreter itself, not a wrapper on PATH that needs more of PATH.
python3=$(python3 -c 'import sys; print(sys.executable)')
mkdir -p "$scratch/bin" "$scratch/bin-bare"
printf '#!/bin/sh\necho cmake >>"%s"\n' "$scratch/calls" >"$scratch/bin/cmake"
chmod +x "$scratch/bin/cmake"
for tool in bash dirname id; do
  ln -s "$(command -v "$tool")" "$scratch/bin-bare/$tool"
done
ln -s "$scratch/bin/cmake" "$scratch/bin-bare/cmake"

# case NAME taken|free ADDRESS [bare]: the copy with ORLIM_SERVER=ADDRESS (bare: on a machine
# without python3 until install-deps ran); taken: one line on stderr that says ADDRESS is taken
# and names another address to run on, nothing on stdout, nothing made or built, nothing
# installed but python3 where it was missing; free: it goes on past the check, installs and
# builds.
case_() {
  local name=$1 expect=$2 address=$3 path="$scratch/bin:$PATH" allowed="" status
  if [ "${4:-}" = bare ]; then
    path=$scratch/bin-bare allowed="install-deps "
  fi
  rm -rf "$scratch/tree" "$scratch/calls" "$scratch/bin-bare/python3"
  mkdir -p "$scratch/tree/scripts" && cp "$run" "$scratch/tree/run"
  printf 'echo install-deps >>"%s"\n%s -s "%s" "%s/python3"\n' "$scratch/calls" "$(command -v ln)" "$python3" "$scratch/bin-bare" \
    >"$scratch/tree/scripts/install-deps.sh"
  printf 'echo build-tree >>"%s"\n' "$scratch/calls" >"$scratch/tree/scripts/build-tree.sh"
  env -u WAYLAND_DISPLAY DISPLAY=:99 XDG_RUNTIME_DIR="$scratch" ORLIM_SERVER="$address" PATH="$path" \
    bash "$scratch/tree/run" >"$scratch/out" 2>"$scratch/err" </dev/null
  status=$?
  local problem="" made calls
  made=$(cd "$scratch/tree" && ls -A | grep -vx 'run\|scripts' | tr '\n' ' ')
  calls=$(cat "$scratch/calls" 2>/dev/null | tr '\n' ' ')
  if [ "$expect" = taken ]; then
    [ "$status" -eq 1 ] || problem="status $status, not 1"
    [ -s "$scratch/out" ] && problem="$problem; printed on stdout"
    [ "$calls" = "$allowed" ] || problem="$problem; ran ${calls}before it stopped"
    [ -n "$made" ] && problem="$problem; made $made"
    [ "$(wc -l <"$scratch/err")" -eq 1 ] || problem="$problem; not one line on stderr"
    grep -qF "$address is taken" "$scratch/err" || problem="$problem; does not say that $address is taken"
    local other
    other=$(grep -oE "ORLIM_SERVER=[^ ]+ \./run" "$scratch/err" | sed 's/^ORLIM_SERVER=//; s/ .*//')
    if [ -z "$other" ]; then
      problem="$problem; does not say how to run on another address"
    elif [ "$other" = "$address" ]; then
      problem="$problem; names the taken address to run on"
    fi
  else
    grep -q "HiSecure.dll" "$scratch/err" || problem="status $status: did not go on past the check"
    [ "$calls" = "install-deps build-tree " ] || problem="$problem; did not install and build (ran: $calls)"
    grep -q "taken" "$scratch/err" && problem="$problem; says the address is taken"
  fi
  if [ -n "$problem" ]; then
    echo "FAILED: $name: ${problem#; }"
    sed 's/^/  stderr: /' "$scratch/err"
    failed=$((failed + 1))
  else
    echo "ok: $name"
  fi
}

listen 127.0.0.1
case_ "another program listens on the address" taken "127.0.0.1:$(cat "$scratch/port")"
kill "$listener" && wait "$listener" 2>/dev/null
listen 0.0.0.0
case_ "another program listens on every address, that port" taken "127.0.0.1:$(cat "$scratch/port")"
case_ "a machine without python3 until install-deps" taken "127.0.0.1:$(cat "$scratch/port")" bare
kill "$listener" && wait "$listener" 2>/dev/null
listener=""
case_ "a free address" free "127.0.0.1:$(free_port)"
exit $((failed > 0))

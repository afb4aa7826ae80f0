#!/usr/bin/env bash
# ./run on an address that another program listens on (another user's ./run, another server)
# says so in one line, with how to run on another address, and starts nothing.
#   tests/scripts/run-address.sh RUN_SCRIPT
# Each case runs a copy of the script in a scratch tree whose scripts/install-deps.sh and
# scripts/build-tree.sh do nothing and whose build/ is empty. Stopped at the address it exits
# 1 with one line on stderr and has made no card; past it, it stops at the first program
# missing from build/.
set -u
run=$1
scratch=$(mktemp -d)
listener=""
trap '[ -z "$listener" ] || kill "$listener" 2>/dev/null; rm -rf "$scratch"' EXIT
failed=0

# A program that listens on HOST, any free port, until it is killed; prints the port.
listen() {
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

# case NAME taken|free ADDRESS: the copy with ORLIM_SERVER=ADDRESS; taken: one line on stderr
# that says ADDRESS is taken and names another address to run on, nothing on stdout but the
# build step, no card made; free: it goes on past the check.
case_() {
  local name=$1 expect=$2 address=$3 status
  rm -rf "$scratch/tree" && mkdir -p "$scratch/tree/scripts" && cp "$run" "$scratch/tree/run"
  printf 'exit 0\n' >"$scratch/tree/scripts/install-deps.sh"
  printf 'exit 0\n' >"$scratch/tree/scripts/build-tree.sh"
  env -u WAYLAND_DISPLAY DISPLAY=:99 XDG_RUNTIME_DIR="$scratch" ORLIM_SERVER="$address" \
    bash "$scratch/tree/run" >"$scratch/out" 2>"$scratch/err" </dev/null
  status=$?
  local problem=""
  if [ "$expect" = taken ]; then
    [ "$status" -eq 1 ] || problem="status $status, not 1"
    [ "$(wc -l <"$scratch/err")" -eq 1 ] || problem="$problem; not one line on stderr"
    grep -qF "$address is taken" "$scratch/err" || problem="$problem; does not say that $address is taken"
    local other
    other=$(grep -oE "ORLIM_SERVER=[^ ]+ \./run" "$scratch/err" | sed 's/^ORLIM_SERVER=//; s/ .*//')
    if [ -z "$other" ]; then
      problem="$problem; does not say how to run on another address"
    elif [ "$other" = "$address" ]; then
      problem="$problem; names the taken address to run on"
    fi
    [ -e "$scratch/tree/.run/card" ] && problem="$problem; went on to make the card"
  else
    grep -q "HiSecure.dll" "$scratch/err" || problem="status $status: did not go on past the check"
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
kill "$listener" && wait "$listener" 2>/dev/null
listener=""
case_ "a free address" free "127.0.0.1:$(free_port)"
exit $((failed > 0))

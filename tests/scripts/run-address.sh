#!/usr/bin/env bash
# ./run on an address that another program listens on (another user's ./run, another server)
# says so in one line, with how to run on another address, and starts nothing; on a free one
# the server and the client are given the one numeric address the check found free. The
# address it offers in place of a taken one is free itself.
#   tests/scripts/run-address.sh RUN_SCRIPT
# Each case runs a copy of the script in a scratch tree whose scripts/install-deps.sh and
# scripts/build-tree.sh, tests/pcscd-start.sh and cmake on PATH are stand-ins that note that
# they ran. Stopped at the address it exits 1 with one line on stderr, nothing on stdout, has
# installed and built nothing and made nothing beside itself; past it, it installs and builds,
# starts the stand-in server that the stand-in build leaves (it notes the address it was told
# to listen on) and the stand-in client (it notes ORLIM_SERVER), and ends with the client's
# status.
set -u
run=$1
scratch=$(mktemp -d)
listener=""
trap '[ -z "$listener" ] || kill "$listener" 2>/dev/null; rm -rf "$scratch"' EXIT
failed=0

# A program that listens on HOST until it is killed, on COUNT (default 1) ports in a row that
# were free; prints the first of them.
listen() {
  rm -f "$scratch/port"
  python3 -c '
import socket, sys, time
host, count = sys.argv[1], int(sys.argv[2])
family = socket.AF_INET6 if ":" in host else socket.AF_INET
for attempt in range(100):
    first = socket.socket(family)
    first.bind((host, 0))
    port = first.getsockname()[1]
    held = [first]
    try:
        for p in range(port + 1, port + count):
            s = socket.socket(family)
            s.bind((host, p))
            held.append(s)
    except OSError:
        for s in held:
            s.close()
        continue
    break
for s in held:
    s.listen()
print(port, flush=True)
time.sleep(600)
' "$1" "${2:-1}" >"$scratch/port" &
  listener=$!
  # Up to a minute: python3 may wait seconds for its turn on a busy machine.
  local end=$((SECONDS + 60))
  until [ -s "$scratch/port" ]; do
    if ! kill -0 "$listener" 2>/dev/null || ((SECONDS >= end)); then
      echo "setup: the listener did not start"
      exit 1
    fi
    sleep 0.1
  done
}
unlisten() {
  kill "$listener" && wait "$listener" 2>/dev/null
  listener=""
}

# A port that nothing listens on now, on any address (IPv4 and IPv6 alike where both exist).
free_port() {
  python3 -c '
import socket
try:
    s = socket.socket(socket.AF_INET6)
    s.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 0)
    s.bind(("::", 0))
except OSError:
    s = socket.socket()
    s.bind(("0.0.0.0", 0))
print(s.getsockname()[1])'
}

# Whether this machine has the IPv6 loopback address.
python3 -c 'import socket; socket.socket(socket.AF_INET6).bind(("::1", 0))' 2>/dev/null && ipv6=yes || ipv6=""

# Stand-ins that note their name in $scratch/calls when they run. The build leaves a server
# that notes the address it is told to listen on in $scratch/listen, says it listens and waits,
# and a client that notes ORLIM_SERVER in $scratch/client. bin-bare is the PATH of a fresh
# machine, without python3: a shell and perl (Essential in Debian), and cmake's stand-in.
mkdir -p "$scratch/bin" "$scratch/bin-bare" "$scratch/programs/platform/cardmw" "$scratch/programs/server"
printf '#!/bin/sh\necho cmake >>"%s"\n' "$scratch/calls" >"$scratch/bin/cmake"
chmod +x "$scratch/bin/cmake"
for tool in bash dirname id perl; do
  ln -s "$(command -v "$tool")" "$scratch/bin-bare/$tool"
done
ln -s "$scratch/bin/cmake" "$scratch/bin-bare/cmake"
cat >"$scratch/programs/server/OrlimMSvr" <<EOF
#!/bin/sh
echo server >>"$scratch/calls"
while [ \$# -gt 0 ]; do
  [ "\$1" = --listen ] && echo "\$2" >"$scratch/listen"
  shift
done
echo "OrlimMSvr (stand-in) listening"
exec sleep 60
EOF
printf '#!/bin/sh\necho client >>"%s"\necho "$ORLIM_SERVER" >"%s"\n' "$scratch/calls" "$scratch/client" \
  >"$scratch/programs/OrlimCln"
chmod +x "$scratch/programs/server/OrlimMSvr" "$scratch/programs/OrlimCln"
: >"$scratch/programs/platform/cardmw/HiSecure.dll"

# case NAME taken|free ADDRESS [bare]: the copy with ORLIM_SERVER=ADDRESS (bare: on a machine
# without python3); taken: one line on stderr that says ADDRESS is taken and names another
# address to run on, nothing on stdout, nothing installed, built or made; free: it installs,
# builds, and gives the server and the client one address, one of $given (numeric).
given=""
case_() {
  local name=$1 expect=$2 address=$3 path="$scratch/bin:$PATH" status
  [ "${4:-}" = bare ] && path=$scratch/bin-bare
  rm -rf "$scratch/tree" "$scratch/calls" "$scratch/listen" "$scratch/client"
  mkdir -p "$scratch/tree/scripts" "$scratch/tree/tests" && cp "$run" "$scratch/tree/run"
  printf 'echo install-deps >>"%s"\n' "$scratch/calls" >"$scratch/tree/scripts/install-deps.sh"
  printf 'echo build-tree >>"%s"\nmkdir -p build\ncp -r "%s"/. build/\n' "$scratch/calls" "$scratch/programs" \
    >"$scratch/tree/scripts/build-tree.sh"
  printf '[ "$1" = stop ] || { echo "pcscd-start: (stand-in) no pcscd" >&2; exit 1; }\n' >"$scratch/tree/tests/pcscd-start.sh"
  if [ "$expect" = free ]; then
    # The demo card of an earlier run (making it needs SoftHSM2 and OpenSSL, beside the point).
    mkdir -p "$scratch/tree/.run/card" && touch "$scratch/tree/.run/card/ready" "$scratch/tree/.run/card/ca.pem"
  fi
  env -u WAYLAND_DISPLAY DISPLAY=:99 XDG_RUNTIME_DIR="$scratch" ORLIM_SERVER="$address" PATH="$path" \
    bash "$scratch/tree/run" >"$scratch/out" 2>"$scratch/err" </dev/null
  status=$?
  local problem="" made calls
  made=$(cd "$scratch/tree" && ls -A | grep -vx 'run\|scripts\|tests' | tr '\n' ' ')
  calls=$(cat "$scratch/calls" 2>/dev/null | tr '\n' ' ')
  if [ "$expect" = taken ]; then
    [ "$status" -eq 1 ] || problem="status $status, not 1"
    [ -s "$scratch/out" ] && problem="$problem; printed on stdout"
    [ -z "$calls" ] || problem="$problem; ran ${calls}before it stopped"
    [ -n "$made" ] && problem="$problem; made $made"
    [ "$(wc -l <"$scratch/err")" -eq 1 ] || problem="$problem; not one line on stderr"
    grep -qF "$address is taken" "$scratch/err" || problem="$problem; does not say that $address is taken"
    local other
    other=$(grep -oE "ORLIM_SERVER=[^ ]+ \./run" "$scratch/err" | sed 's/^ORLIM_SERVER=//; s/ .*//')
    if [ -z "$other" ]; then
      problem="$problem; does not say how to run on another address"
    elif [ "$other" = "$address" ]; then
      problem="$problem; names the taken address to run on"
    elif ! python3 -c '
import socket, sys
host, port = sys.argv[1].rsplit(":", 1)
host = host.strip("[]")
s = socket.socket(socket.AF_INET6 if ":" in host else socket.AF_INET)
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind((socket.gethostbyname(host) if ":" not in host else host, int(port)))' "$other" 2>/dev/null; then
      problem="$problem; names $other to run on, which is taken too"
    fi
  else
    local listens client
    listens=$(cat "$scratch/listen" 2>/dev/null) client=$(cat "$scratch/client" 2>/dev/null)
    [ "$status" -eq 0 ] || problem="status $status, not the client's 0"
    [ "$calls" = "install-deps build-tree server client " ] ||
      problem="$problem; did not install, build, start the server and the client (ran: $calls)"
    grep -q "taken" "$scratch/err" && problem="$problem; says the address is taken"
    [ "$listens" = "$client" ] || problem="$problem; the server listens on '$listens', the client goes to '$client'"
    case " $given " in
      *" $listens "*) ;;
      *) problem="$problem; the server was given '$listens', not one of: $given" ;;
    esac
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
port=$(cat "$scratch/port")
case_ "another program listens on the address" taken "127.0.0.1:$port"
case_ "another program listens on the address that localhost names" taken "localhost:$port"
unlisten
listen 127.0.0.1 2
port=$(cat "$scratch/port")
case_ "another program listens on the address and the next port: the address offered is free" taken "127.0.0.1:$port"
unlisten
listen 0.0.0.0
port=$(cat "$scratch/port")
case_ "another program listens on every address, that port" taken "127.0.0.1:$port"
case_ "a machine without python3: the check comes before install-deps" taken "127.0.0.1:$port" bare
unlisten
if [ -n "$ipv6" ]; then
  listen ::1
  port=$(cat "$scratch/port")
  case_ "another program listens on ::1, which localhost names too" taken "localhost:$port"
  case_ "another program listens on ::1, named in brackets" taken "[::1]:$port"
  unlisten
else
  echo "skipped: the cases on ::1 (this machine has no IPv6 loopback)"
fi

port=$(free_port)
given="127.0.0.1:$port"
case_ "a free address" free "127.0.0.1:$port"
given="127.0.0.1:$port${ipv6:+ [::1]:$port}"
case_ "a free port on localhost: the server and the client are given one of its addresses" free "localhost:$port"
if [ -n "$ipv6" ]; then
  given="[::1]:$port"
  case_ "a free IPv6 address in brackets" free "[::1]:$port"
fi
exit $((failed > 0))

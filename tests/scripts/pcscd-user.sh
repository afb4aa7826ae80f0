#!/usr/bin/env bash
# tests/pcscd-start.sh for a user who is not root: it uses the system's pcscd when that runs
# or can be started through its socket, and otherwise says in one line on stderr what is
# missing.
#   tests/scripts/pcscd-user.sh PCSCD_START_SCRIPT
# Runs as root, which becomes the user nobody (an ordinary user's PATH, a home that does not
# exist, a working folder it may not read); as another user it skips (status 77). The first
# case uses the pcscd that runs on this machine (the card tests' fixture starts it). Each other
# case sets its state up in mount, network and process namespaces of its own, with an empty
# /run: its pcscd, socket and driver port are private, and whatever it started ends with it.
set -u
if [ "${1:-}" = --inside ]; then
  inside=$2
  script=$3
else
  inside=""
  script=$1
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: only root can run the check as another user"
  exit 77
fi
text=$(cat "$script") || exit 1
SOCKET=/run/pcscd/pcscd.comm

vpcd_listening() {
  grep -qiE '^ *[0-9]+: [0-9A-F]+:8C7B [0-9A-F]+:0000 0A' /proc/net/tcp /proc/net/tcp6 2>/dev/null
}

# Runs the script as nobody with ARGS, from a folder nobody may not read; its output goes to
# $work/out and $work/err, its status to $status.
status=0
as_nobody() {
  (cd "$work" && runuser -u nobody -- env -i PATH=/usr/local/bin:/usr/bin:/bin HOME=/nonexistent LANG=C.UTF-8 \
    bash -c "$text" pcscd-start.sh "$@" >"$work/out" 2>"$work/err" </dev/null)
  status=$?
}

# check NAME ok|PATTERN: starts as nobody; ok: status 0 and no output; PATTERN: status 1 and
# one line on stderr that matches it (extended regular expression), nothing on stdout.
problem=""
check() {
  local name=$1 expect=$2
  as_nobody start
  problem=""
  if [ "$expect" = ok ]; then
    [ "$status" -eq 0 ] || problem="status $status, not 0"
    [ -s "$work/err" ] && problem="$problem; printed on stderr"
    vpcd_listening || problem="$problem; the driver does not listen"
  else
    [ "$status" -eq 1 ] || problem="status $status, not 1"
    [ "$(wc -l <"$work/err")" -eq 1 ] || problem="$problem; not one line on stderr"
    grep -qE "$expect" "$work/err" || problem="$problem; does not say /$expect/"
  fi
  [ -s "$work/out" ] && problem="$problem; printed on stdout"
  if [ -n "$problem" ]; then
    echo "FAILED: $name: ${problem#; }"
    sed 's/^/  stderr: /' "$work/err"
    return 1
  fi
  echo "ok: $name"
}

# Waits up to a minute for FILE to be a socket: what makes it may wait seconds for its turn on a
# busy machine, and the wait ends as soon as the socket is there.
wait_socket() {
  local end=$((SECONDS + 60))
  until [ -S "$1" ]; do
    if ((SECONDS >= end)); then
      echo "  setup: no socket $1"
      return 1
    fi
    sleep 0.1
  done
}

if [ -n "$inside" ]; then
  # In namespaces of its own: an empty /run, then the case's state.
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mount -t tmpfs -o mode=0755 tmpfs /run && mkdir -m 0755 /run/pcscd || exit 1
  hide_driver() { mount -t tmpfs -o mode=0755 tmpfs /etc/reader.conf.d; }
  case $inside in
    asleep)
      # As systemd's pcscd.socket: the socket exists, pcscd starts on the first client.
      systemd-socket-activate -l "$SOCKET" /usr/sbin/pcscd --foreground --auto-exit >"$work/pcscd.log" 2>&1 &
      wait_socket "$SOCKET" && chmod 0666 "$SOCKET" || exit 1
      vpcd_listening && { echo "  setup: the driver listens before pcscd started"; exit 1; }
      check "pcscd asleep behind its socket is woken" ok || exit 1
      [ -s /run/pcscd/pcscd.pid ] || { echo "FAILED: no pcscd runs after the check"; exit 1; }
      ;;
    before-driver)
      hide_driver
      /usr/sbin/pcscd --foreground >"$work/pcscd.log" 2>&1 &
      wait_socket "$SOCKET" || exit 1
      umount /etc/reader.conf.d
      check "pcscd started before the driver was installed" "runs without the vpcd driver.*systemctl restart pcscd"
      ;;
    none)
      check "no pcscd and no socket" "no pcscd runs.*systemctl start pcscd"
      ;;
    dead-socket)
      python3 -I -c "import socket; socket.socket(socket.AF_UNIX).bind('$SOCKET')" && chmod 0666 "$SOCKET"
      check "a socket nothing answers on" "does not answer.*systemctl restart pcscd"
      ;;
    no-driver)
      hide_driver
      check "the driver is not installed" "vpcd driver is not installed.*vsmartcard-vpcd"
      ;;
    no-pcscd)
      # Without /usr/sbin (and /sbin, its link); runuser runs from a copy.
      cp /usr/sbin/runuser "$work/runuser" && mount -t tmpfs -o mode=0755 tmpfs /usr/sbin || exit 1
      runuser() { "$work/runuser" "$@"; }
      check "pcscd is not installed" "pcscd is not installed.*Debian package pcscd"
      ;;
  esac
  exit
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# The pcscd that root started (its pid file names it) serves nobody, and nobody's stop leaves it.
if [ -S "$SOCKET" ] && vpcd_listening; then
  pid=$(tr -cd '0-9' </run/pcscd/pcscd.pid 2>/dev/null)
  if check "root's pcscd runs" ok; then
    as_nobody stop
    if [ "$status" -ne 0 ] || [ -s "$work/err" ] || ! kill -0 "$pid" 2>/dev/null; then
      echo "FAILED: root's pcscd after nobody's stop: status $status, $(kill -0 "$pid" 2>/dev/null && echo runs || echo ended)"
      failed=$((failed + 1))
    fi
  else
    failed=$((failed + 1))
  fi
else
  echo "FAILED: root's pcscd with the vpcd driver does not run (the pcscd_running fixture starts it)"
  failed=$((failed + 1))
fi

if ! unshare --mount --net --pid --fork --mount-proc true 2>"$work/err"; then
  echo "skipped: the cases in namespaces of their own: $(cat "$work/err")"
  exit $((failed > 0))
fi
for state in asleep before-driver none dead-socket no-driver no-pcscd; do
  unshare --mount --net --pid --fork --mount-proc --kill-child --propagation private \
    bash "$0" --inside "$state" "$script" || failed=$((failed + 1))
done
exit $((failed > 0))

#!/bin/bash
# Starts the smart-card service (pcscd) with the virtual reader driver (vpcd, readers
# "Virtual PCD 00 00" on port 35963 and "Virtual PCD 00 01" on 35964) when it is not
# already running, and waits until the driver listens.
#   tests/pcscd-start.sh          start (does nothing when pcscd runs)
#   tests/pcscd-start.sh stop     stops the pcscd that this script started, nothing else
# The process id of a pcscd it started is kept in $ORLIM_PCSCD_PIDFILE (default
# /tmp/orlim-pcscd.pid); its output goes to the same name with .log. Both go when it is
# stopped; the log of a pcscd that would not start stays.
set -u
PIDFILE=${ORLIM_PCSCD_PIDFILE:-/tmp/orlim-pcscd.pid}
LOG=${PIDFILE%.pid}.log
SOCKET=/run/pcscd/pcscd.comm

running() {
  local pid
  [ -S "$SOCKET" ] && [ -f /run/pcscd/pcscd.pid ] || return 1
  pid=$(tr -cd '0-9' </run/pcscd/pcscd.pid)
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null
}

# True when something listens on the vpcd port (35963 = 0x8C7B); read from /proc so that
# probing never looks like a card connecting.
vpcd_listening() {
  grep -qiE '^ *[0-9]+: [0-9A-F]+:8C7B [0-9A-F]+:0000 0A' /proc/net/tcp /proc/net/tcp6 2>/dev/null
}

case "${1:-start}" in
  start)
    if running; then
      vpcd_listening || echo "pcscd-start: pcscd runs without the vpcd reader on port 35963" >&2
      exit 0
    fi
    if [ ! -e /etc/reader.conf.d/vpcd ]; then
      echo "pcscd-start: the vpcd driver is not installed (Debian package vsmartcard-vpcd)" >&2
      exit 1
    fi
    command -v pcscd >/dev/null || { echo "pcscd-start: pcscd is not installed" >&2; exit 1; }
    setsid pcscd --foreground >"$LOG" 2>&1 </dev/null &
    echo $! >"$PIDFILE"
    for _ in $(seq 1 100); do
      if running && vpcd_listening; then exit 0; fi
      if ! kill -0 "$(cat "$PIDFILE")" 2>/dev/null; then
        echo "pcscd-start: pcscd ended:" >&2
        cat "$LOG" >&2
        rm -f "$PIDFILE"
        exit 1
      fi
      sleep 0.1
    done
    echo "pcscd-start: pcscd did not come up within 10 seconds" >&2
    exit 1
    ;;
  stop)
    [ -f "$PIDFILE" ] || exit 0
    pid=$(cat "$PIDFILE")
    if kill -0 "$pid" 2>/dev/null; then
      kill "$pid"
      for _ in $(seq 1 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
      done
    fi
    rm -f "$PIDFILE" "$LOG"
    ;;
  *)
    echo "usage: $0 [start|stop]" >&2
    exit 2
    ;;
esac

#!/bin/bash
# Starts the smart-card service (pcscd) with the virtual reader driver (vpcd, readers
# "Virtual PCD 00 00" on port 35963 and "Virtual PCD 00 01" on 35964) when it is not
# already running, and waits until the driver listens.
#   tests/pcscd-start.sh          start (does nothing when pcscd runs)
#   tests/pcscd-start.sh stop     stops the pcscd that this script started, nothing else
# The process id of a pcscd it started is kept in $ORLIM_PCSCD_PIDFILE (default
# /tmp/orlim-pcscd.pid); its output goes to the same name with .log. Both go when it is
# stopped; the log of a pcscd that would not start stays.
# A user who is not root cannot start pcscd: the system's pcscd must run, or be one that
# systemd starts through its socket on the first PC/SC client (Debian's pcscd.socket; that
# pcscd ends a minute after its last client, --auto-exit). Start wakes such a pcscd with a
# PC/SC context and waits until the driver listens; when it cannot, it says in one line on
# stderr what is missing and exits 1.
set -u
PIDFILE=${ORLIM_PCSCD_PIDFILE:-/tmp/orlim-pcscd.pid}
LOG=${PIDFILE%.pid}.log
SOCKET=/run/pcscd/pcscd.comm
# pcscd lies in /usr/sbin, which an ordinary user's PATH lacks.
PATH=$PATH:/usr/sbin:/sbin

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

# Opens and closes a PC/SC context through pcsc-lite's client library, which starts a pcscd
# that waits behind its socket; on failure prints pcsc-lite's reason.
establish_context() {
  python3 -I -c '
import ctypes, sys
try:
    pcsc = ctypes.CDLL("libpcsclite.so.1")
except OSError:
    sys.exit("libpcsclite1 is not installed")
pcsc.SCardEstablishContext.restype = ctypes.c_long
pcsc.pcsc_stringify_error.restype = ctypes.c_char_p
context = ctypes.c_long()
rv = pcsc.SCardEstablishContext(ctypes.c_ulong(2), None, None, ctypes.byref(context))  # SCARD_SCOPE_SYSTEM
if rv != 0:
    sys.exit(pcsc.pcsc_stringify_error(ctypes.c_long(rv)).decode())
pcsc.SCardReleaseContext(context)
'
}

# Start for a user who is not root: the system's pcscd, woken through its socket when it
# waits there.
start_as_user() {
  vpcd_listening && return 0
  if ! command -v pcscd >/dev/null; then
    echo "pcscd-start: pcscd is not installed (Debian package pcscd, with vsmartcard-vpcd for the virtual reader)" >&2
    return 1
  fi
  if [ ! -e /etc/reader.conf.d/vpcd ]; then
    echo "pcscd-start: the vpcd driver is not installed (Debian package vsmartcard-vpcd); once it is: sudo systemctl restart pcscd" >&2
    return 1
  fi
  if [ ! -S "$SOCKET" ]; then
    echo "pcscd-start: no pcscd runs and there is no socket ($SOCKET) to start one: sudo systemctl start pcscd" >&2
    return 1
  fi
  local pid ran=no answer
  pid=$(tr -cd '0-9' 2>/dev/null </run/pcscd/pcscd.pid)
  [ -n "$pid" ] && [ -d "/proc/$pid" ] && ran=yes
  if ! command -v python3 >/dev/null; then
    echo "pcscd-start: python3 is needed to wake pcscd through its socket (Debian package python3)" >&2
    return 1
  fi
  if ! answer=$(establish_context 2>&1); then
    echo "pcscd-start: pcscd does not answer on $SOCKET (${answer//$'\n'/ }): sudo systemctl restart pcscd" >&2
    return 1
  fi
  for _ in $(seq 1 50); do
    vpcd_listening && return 0
    sleep 0.1
  done
  if [ $ran = yes ]; then
    echo "pcscd-start: pcscd runs without the vpcd driver (it started before the driver was installed): sudo systemctl restart pcscd" >&2
  else
    echo "pcscd-start: pcscd started but its vpcd driver does not listen on port 35963 (journalctl -u pcscd): sudo systemctl restart pcscd" >&2
  fi
  return 1
}

case "${1:-start}" in
  start)
    if [ "$(id -u)" -ne 0 ]; then
      start_as_user
      exit
    fi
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

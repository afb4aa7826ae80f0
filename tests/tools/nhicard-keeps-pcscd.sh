#!/usr/bin/env bash
# orlim-nhicard against a pcscd that systemd would start through its socket with --auto-exit
# (Debian's pcscd.socket): the card program wakes it, and while the card is in, pcscd, its
# virtual reader driver and the card stay after pcscd's idle time has passed (pcscd has not
# decided to end); a PC/SC client still sees the reader with the card in it. Once the card
# program has gone, pcscd decides to end. What pcscd decides is read from its log ("Preparing
# for suicide" when its idle time has passed), not from its ending, which on a loaded machine
# has taken from 15 s to more than 80 s after it decided.
#   tests/tools/nhicard-keeps-pcscd.sh NHICARD SHORT_ALARM
# NHICARD is the card program, SHORT_ALARM the library (short_alarm.c) preloaded into pcscd so
# that its idle time is 3 s, not 60 s. Runs as root in mount, network and process namespaces
# of its own with an empty /run: its pcscd, socket and driver ports are private, the machine's
# pcscd is not touched, and whatever it started ends with it. Other users skip (status 77).
set -u
if [ "${1:-}" = --inside ]; then
  inside=yes
  shift
else
  inside=""
fi
card=$1
short_alarm=$2
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: only root can set up a pcscd of its own"
  exit 77
fi

if [ -z "$inside" ]; then
  if ! err=$(unshare --mount --net --pid --fork --mount-proc true 2>&1); then
    echo "skipped: no namespaces of its own: $err"
    exit 77
  fi
  exec unshare --mount --net --pid --fork --mount-proc --kill-child --propagation private \
    bash "$0" --inside "$card" "$short_alarm"
fi

SOCKET=/run/pcscd/pcscd.comm
# pcscd's idle time with the preloaded library (60 s of pcsc-lite's --auto-exit, scaled by
# 1/20), and how long the check waits beyond the moment the card is in: twice that.
IDLE=3
WAIT=$((2 * IDLE))
# What pcscd logs when its idle time has passed and it is going to end.
DECIDED="Preparing for suicide"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAILED: $1"
  [ -s "$work/card.out" ] && sed 's/^/  card program: /' "$work/card.out"
  tail -n 20 "$work/pcscd.log" | sed 's/^/  pcscd: /'
  exit 1
}

# Waits up to SECONDS for COMMAND to succeed, trying it every tenth of a second: a machine loaded
# by other work may take seconds for what takes milliseconds alone, and the wait ends as soon as
# the command succeeds.
#   wait_for SECONDS COMMAND...
wait_for() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < end)) || return 1
    sleep 0.1
  done
}

# pcscd's parent is this script (systemd-socket-activate became pcscd): an ended pcscd stays
# a zombie until the script ends.
pcscd_runs() {
  local state
  state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) && [ -n "$state" ] && [ "$state" != Z ]
}

mount -t tmpfs -o mode=0755 tmpfs /run && mkdir -m 0755 /run/pcscd || exit 1
ip link set lo up || exit 1

# As systemd's pcscd.socket: the socket exists, pcscd starts on the first client and ends
# IDLE seconds after its last client has gone.
systemd-socket-activate -l "$SOCKET" -E LD_PRELOAD="$short_alarm" \
  /usr/sbin/pcscd --foreground --auto-exit --debug >"$work/pcscd.log" 2>&1 &
wait_for 60 test -S "$SOCKET" || fail "setup: no socket $SOCKET"

"$card" >"$work/card.out" 2>&1 &
card_pid=$!
card_in() {
  grep -q "is in the virtual reader" "$work/card.out" && return 0
  kill -0 "$card_pid" 2>/dev/null || fail "the card program ended before its card was in"
  return 1
}
wait_for 60 card_in || fail "the card program did not put its card in within 60 s"
pid=$(tr -cd '0-9' </run/pcscd/pcscd.pid 2>/dev/null)
[ -n "$pid" ] || fail "setup: pcscd wrote no pid file"

sleep "$WAIT"
grep -q "$DECIDED" "$work/pcscd.log" &&
  fail "pcscd decided to end while the card was in, within ${WAIT} s after it went in (its idle time is ${IDLE} s here)"
pcscd_runs "$pid" || fail "pcscd ended while the card was in, within ${WAIT} s after it went in"

# A PC/SC client: the first reader is listed and holds a card that answers (present, not
# mute, the card's answer-to-reset).
if ! seen=$(python3 -I - 2>&1 <<'EOF'
import ctypes, sys
pcsc = ctypes.CDLL("libpcsclite.so.1")
pcsc.pcsc_stringify_error.restype = ctypes.c_char_p
def check(what, rv):
    if rv != 0:
        sys.exit("%s: %s" % (what, pcsc.pcsc_stringify_error(ctypes.c_long(rv)).decode()))
context = ctypes.c_long()
check("SCardEstablishContext", pcsc.SCardEstablishContext(ctypes.c_ulong(2), None, None, ctypes.byref(context)))
size = ctypes.c_ulong(0)
check("SCardListReaders", pcsc.SCardListReaders(context, None, None, ctypes.byref(size)))
names = ctypes.create_string_buffer(size.value)
check("SCardListReaders", pcsc.SCardListReaders(context, None, names, ctypes.byref(size)))
readers = [n.decode() for n in names.raw[:size.value].split(b"\0") if n]
reader = "Virtual PCD 00 00"
if reader not in readers:
    sys.exit("no reader %r among %r" % (reader, readers))
class ReaderState(ctypes.Structure):
    _fields_ = [("szReader", ctypes.c_char_p), ("pvUserData", ctypes.c_void_p),
                ("dwCurrentState", ctypes.c_ulong), ("dwEventState", ctypes.c_ulong),
                ("cbAtr", ctypes.c_ulong), ("rgbAtr", ctypes.c_ubyte * 33)]
state = ReaderState(reader.encode(), None, 0, 0, 0)  # SCARD_STATE_UNAWARE
check("SCardGetStatusChange", pcsc.SCardGetStatusChange(context, ctypes.c_ulong(1000), ctypes.byref(state), ctypes.c_ulong(1)))
pcsc.SCardReleaseContext(context)
present, mute = 0x20, 0x200
atr = bytes(state.rgbAtr[:state.cbAtr]).hex().upper()
if not state.dwEventState & present or state.dwEventState & mute or atr != "3B800181":
    sys.exit("%s: state 0x%x, answer-to-reset %r" % (reader, state.dwEventState, atr))
EOF
); then
  fail "a PC/SC client does not see the card ${WAIT} s after it went in: $seen"
fi

# The check proves something only where pcscd's idle time is the short one: once the card
# program has ended (and its context with it), pcscd decides to end when its idle time has
# passed. Waited for up to twenty times that, for a loaded machine.
kill "$card_pid"
wait "$card_pid"
wait_for $((20 * IDLE)) grep -q "$DECIDED" "$work/pcscd.log" ||
  fail "setup: pcscd has not decided to end $((20 * IDLE)) s after its last client went: its idle time is not ${IDLE} s (LD_PRELOAD=$short_alarm)"
echo "ok: pcscd, its driver and the card stay while the card program runs; pcscd decides to end after it"

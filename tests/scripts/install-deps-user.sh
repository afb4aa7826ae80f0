#!/usr/bin/env bash
# scripts/install-deps.sh where the packages this machine lacks cannot be installed: it names
# them and the one command that installs them, and fails.
#   tests/scripts/install-deps-user.sh INSTALL_DEPS_SCRIPT
# Each case runs a copy of the script in a scratch tree whose .ci/apt-packages lists three
# packages, with a PATH of the few programs it uses and stand-ins: dpkg-query reports the
# packages of MISSING as not installed, apt-get fails as it does without the network, and sudo
# (where the case has one) refuses as it does for a user without sudo rights. Run as root, the
# cases of an ordinary user run as the user nobody (runuser); run as another user, they run as
# that user and the case of root is skipped.
set -u
script=$1
# The user nobody runs the stand-ins and the script's copy from here: not under TMPDIR, which may
# be private to whoever runs the test (bash .ci/run keeps its own, mode 0700).
scratch=$(mktemp -d /tmp/install-deps-user.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
chmod 0755 "$scratch"
mkdir -p "$scratch/tree/scripts" "$scratch/tree/.ci" "$scratch/bin" "$scratch/bin-sudo"
cp "$script" "$scratch/tree/scripts/install-deps.sh"
printf '# the build\nzlib1g-dev\npython3-xlrd\n\nsqlite3\n' >"$scratch/tree/.ci/apt-packages"
for tool in bash sh dirname grep sed id mktemp rm cat; do
  ln -s "$(command -v "$tool")" "$scratch/bin/$tool"
done
cat >"$scratch/bin/dpkg-query" <<'EOF'
#!/bin/sh
# dpkg-query -W -f='${Status}' PACKAGE
for p; do :; done
case " $MISSING " in
  *" $p "*) echo "dpkg-query: no packages found matching $p" >&2; exit 1 ;;
esac
printf 'install ok installed'
EOF
cat >"$scratch/bin/apt-get" <<'EOF'
#!/bin/sh
echo "apt-get $*" >>"$CALLS"
echo "E: Unable to fetch some archives, maybe run apt-get update or try with --fix-missing?" >&2
exit 100
EOF
cp -P "$scratch"/bin/* "$scratch/bin-sudo/"
cat >"$scratch/bin-sudo/sudo" <<'EOF'
#!/bin/sh
echo "sudo $*" >>"$CALLS"
echo "$(id -un) is not in the sudoers file.  This incident will be reported." >&2
exit 1
EOF
chmod 0755 "$scratch"/bin/* "$scratch"/bin-sudo/*
touch "$scratch/calls" && chmod 0666 "$scratch/calls"

failed=0
# case NAME root|user BIN MISSING STATUS [PATTERN...]: the script as root or as an ordinary
# user with PATH=BIN and the packages MISSING reported missing; it must end with STATUS, and
# each PATTERN (extended regular expression) must match a line of its standard error.
case_() {
  local name=$1 who=$2 bin=$3 missing=$4 want=$5
  shift 5
  local run=()
  if [ "$who" = user ] && [ "$(id -u)" -eq 0 ]; then
    run=(runuser -u nobody --)
  elif [ "$who" = root ] && [ "$(id -u)" -ne 0 ]; then
    echo "skipped: $name (only root runs it)"
    return
  fi
  : >"$scratch/calls"
  (cd / && "${run[@]}" env -i PATH="$bin" HOME=/nonexistent LANG=C.UTF-8 MISSING="$missing" CALLS="$scratch/calls" \
    bash "$scratch/tree/scripts/install-deps.sh" >"$scratch/out" 2>"$scratch/err" </dev/null)
  local status=$? problem=""
  [ "$status" -eq "$want" ] || problem="status $status, not $want"
  for pattern; do
    grep -qE -- "$pattern" "$scratch/err" || problem="$problem; does not say /$pattern/"
  done
  if [ "$want" -eq 0 ] && { [ -s "$scratch/out" ] || [ -s "$scratch/err" ]; }; then
    problem="$problem; printed something"
  fi
  if [ -n "$problem" ]; then
    echo "FAILED: $name: ${problem#; }"
    sed 's/^/  stdout: /' "$scratch/out"
    sed 's/^/  stderr: /' "$scratch/err"
    sed 's/^/  called: /' "$scratch/calls"
    failed=$((failed + 1))
  else
    echo "ok: $name"
  fi
}

case_ "a user whom sudo refuses" user "$scratch/bin-sudo" "python3-xlrd" 1 \
  "could not be installed.*: python3-xlrd$" "sudo apt-get install python3-xlrd" "su -c 'apt-get install python3-xlrd'"
case_ "a user on a machine without sudo" user "$scratch/bin" "python3-xlrd sqlite3" 1 \
  "could not be installed.*: python3-xlrd sqlite3$" "as root.*: su -c 'apt-get install python3-xlrd sqlite3'$"
grep -q "apt-get" "$scratch/calls" && { echo "FAILED: without sudo it ran apt-get as the user"; failed=$((failed + 1)); }
case_ "root, and apt-get fails" root "$scratch/bin" "sqlite3" 1 \
  "could not be installed.*: sqlite3$" "as root.*: apt-get install sqlite3$"
case_ "nothing missing" user "$scratch/bin-sudo" "" 0
[ -s "$scratch/calls" ] && { echo "FAILED: with nothing missing it called $(cat "$scratch/calls")"; failed=$((failed + 1)); }
exit $((failed > 0))

#!/usr/bin/env bash
# scripts/install-deps.sh where packages are missing: it installs them as root, or through sudo
# where sudo lets the user, and says so first; where they cannot be installed it says nothing of
# installing, names them once, in the one command that installs them (with the options of its
# own install), and fails.
#   tests/scripts/install-deps-user.sh INSTALL_DEPS_SCRIPT
# Each case runs a copy of the script in a scratch tree whose .ci/apt-packages lists three
# packages, with a PATH of the few programs it uses and stand-ins: dpkg-query reports the
# packages of MISSING as not installed, apt-get install fails as it does without the network
# (with apt=works it succeeds), cmake finds every package, and sudo (where the case has one)
# refuses as it does for a user without sudo rights (bin-sudo) or runs the command as it does
# for a user with them (bin-sudo-ok). Run as root, the cases of an ordinary user run as the user nobody
# (runuser); run as another user, they run as that user and the case of root is skipped.
set -u
script=$1
# The user nobody runs the stand-ins and the script's copy from here: not under TMPDIR, which may
# be private to whoever runs the test (bash .ci/run keeps its own, mode 0700).
scratch=$(mktemp -d /tmp/install-deps-user.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
chmod 0755 "$scratch"
mkdir -p "$scratch/tree/scripts" "$scratch/tree/.ci" "$scratch/bin" "$scratch/bin-sudo" "$scratch/bin-sudo-ok"
cp "$script" "$scratch/tree/scripts/install-deps.sh"
printf '# the build\nzlib1g-dev\npython3-xlrd\n\nsqlite3\n' >"$scratch/tree/.ci/apt-packages"
for tool in bash sh dirname grep sed id mktemp rm cat; do
  ln -s "$(command -v "$tool")" "$scratch/bin/$tool"
done
cat >"$scratch/bin/dpkg-query" <<'STANDIN'
#!/bin/sh
# dpkg-query -W -f='${Status}' PACKAGE
for p; do :; done
case " $MISSING " in
  *" $p "*) echo "dpkg-query: no packages found matching $p" >&2; exit 1 ;;
esac
printf 'install ok installed'
STANDIN
cat >"$scratch/bin/apt-get" <<'STANDIN'
#!/bin/sh
echo "apt-get $*" >>"$CALLS"
[ "$APT" = works ] || [ "$1" = update ] && exit 0
echo "E: Unable to fetch some archives, maybe run apt-get update or try with --fix-missing?" >&2
exit 100
STANDIN
printf '#!/bin/sh\nexit 0\n' >"$scratch/bin/cmake"
cp -P "$scratch"/bin/* "$scratch/bin-sudo/"
cp -P "$scratch"/bin/* "$scratch/bin-sudo-ok/"
cat >"$scratch/bin-sudo/sudo" <<'STANDIN'
#!/bin/sh
echo "sudo $*" >>"$CALLS"
echo "$(id -un) is not in the sudoers file.  This incident will be reported." >&2
exit 1
STANDIN
# -v (with whatever options) succeeds; a command runs.
cat >"$scratch/bin-sudo-ok/sudo" <<'STANDIN'
#!/bin/sh
echo "sudo $*" >>"$CALLS"
case " $* " in *" -v "*) exit 0 ;; esac
exec "$@"
STANDIN
chmod 0755 "$scratch"/bin/* "$scratch"/bin-sudo/* "$scratch"/bin-sudo-ok/*
touch "$scratch/calls" && chmod 0666 "$scratch/calls"

failed=0
apt=fails
# case NAME root|user BIN MISSING STATUS SAID [PATTERN...]: the script as root or as an ordinary
# user with PATH=BIN and the packages MISSING reported missing; it must end with STATUS, and SAID
# lines of what it printed (stdout and stderr) must name MISSING. Each PATTERN (extended regular
# expression) must match a line of its standard error; stdout:PATTERN a line of its standard
# output, called:PATTERN a command it ran (sudo, apt-get), and !called:PATTERN none.
case_() {
  local name=$1 who=$2 bin=$3 missing=$4 want=$5 said=$6
  shift 6
  local run=()
  if [ "$who" = user ] && [ "$(id -u)" -eq 0 ]; then
    run=(runuser -u nobody --)
  elif [ "$who" = root ] && [ "$(id -u)" -ne 0 ]; then
    echo "skipped: $name (only root runs it)"
    return
  fi
  : >"$scratch/calls"
  (cd / && "${run[@]}" env -i PATH="$bin" HOME=/nonexistent LANG=C.UTF-8 MISSING="$missing" CALLS="$scratch/calls" \
    APT="$apt" bash "$scratch/tree/scripts/install-deps.sh" >"$scratch/out" 2>"$scratch/err" </dev/null)
  local status=$? problem="" seen pattern file
  [ "$status" -eq "$want" ] || problem="status $status, not $want"
  if [ -n "$missing" ]; then
    seen=$(cat "$scratch/out" "$scratch/err" | grep -cF -- "$missing")
    [ "$seen" -eq "$said" ] || problem="$problem; names the missing packages on $seen lines, not $said"
  elif [ -s "$scratch/out" ] || [ -s "$scratch/err" ]; then
    problem="$problem; printed something"
  fi
  for pattern; do
    case $pattern in
      stdout:*) file=out pattern=${pattern#stdout:} ;;
      called:*) file=calls pattern=${pattern#called:} ;;
      '!called:'*)
        grep -qE -- "${pattern#!called:}" "$scratch/calls" && problem="$problem; ran /${pattern#!called:}/"
        continue
        ;;
      *) file=err ;;
    esac
    grep -qE -- "$pattern" "$scratch/$file" || problem="$problem; $file: no /$pattern/"
  done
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

# Nothing can be installed: no word of installing, the packages named once, in the command that
# installs them, and nothing installed.
case_ "a user on a machine without sudo" user "$scratch/bin" "python3-xlrd sqlite3" 1 1 \
  "no sudo.*: su -c 'apt-get install --no-install-recommends python3-xlrd sqlite3'$" '!called:.'
case_ "a user whom sudo refuses" user "$scratch/bin-sudo" "python3-xlrd" 1 1 \
  "sudo.*: su -c 'apt-get install --no-install-recommends python3-xlrd'$" '!called:apt-get'
# Installed: it says so first, and installs them as the command it names would.
apt=works case_ "a user whom sudo lets install" user "$scratch/bin-sudo-ok" "python3-xlrd" 0 1 \
  "stdout:^Installing .*: python3-xlrd$" "called:^sudo apt-get install -y -q --no-install-recommends python3-xlrd$"
case_ "a user whom sudo lets install, and apt-get fails" user "$scratch/bin-sudo-ok" "python3-xlrd" 1 2 \
  "stdout:^Installing .*: python3-xlrd$" "could not .*: sudo apt-get install --no-install-recommends python3-xlrd$"
case_ "root, and apt-get fails" root "$scratch/bin" "sqlite3" 1 2 \
  "stdout:^Installing .*: sqlite3$" "could not .*: apt-get install --no-install-recommends sqlite3$" \
  "called:^apt-get install -y -q --no-install-recommends sqlite3$"
case_ "nothing missing" user "$scratch/bin-sudo" "" 0 0 '!called:.'
exit $((failed > 0))

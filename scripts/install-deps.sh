#!/usr/bin/env bash
# Installs the Debian packages of .ci/apt-packages that this machine lacks, then checks that
# CMake finds every package the build needs and names the Debian package of any it does not.
#   scripts/install-deps.sh           install what is missing (the check runs after installing)
#   scripts/install-deps.sh --check   only the check
set -euo pipefail
cd "$(dirname "$0")/.."

# Finds the build's CMake packages and pkg-config modules (scripts/deps) in a scratch folder.
check() {
  local scratch
  scratch=$(mktemp -d)
  if cmake -S scripts/deps -B "$scratch" -G Ninja >"$scratch/out.log" 2>&1; then
    rm -rf "$scratch"
    return 0
  fi
  # CMake's error text without its own decoration.
  grep -v '^-- \|^CMake Error at\|^Call Stack\|^See also\|Configuring incomplete' "$scratch/out.log" | sed '/^\s*$/d' >&2
  rm -rf "$scratch"
  return 1
}

if [ "${1:-}" = "--check" ]; then
  check
  exit
fi

mapfile -t wanted < <(grep -v '^\s*#' .ci/apt-packages | sed '/^\s*$/d')
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing the Debian packages this machine lacks: ${missing[*]}"
  # Root installs them; another user through sudo, which asks for the user's password.
  SUDO=()
  [ "$(id -u)" -eq 0 ] || SUDO=(sudo)
  # Where that cannot be done (no sudo, a user without sudo rights, apt-get failing), say which
  # packages and the command that installs them, and fail.
  if [ ${#SUDO[@]} -gt 0 ] && ! command -v sudo >/dev/null; then
    failed="this machine has no sudo"
  elif ! "${SUDO[@]}" apt-get update -qq ||
    ! DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"; then
    failed="see above"
  else
    failed=""
  fi
  if [ -n "$failed" ]; then
    echo "install-deps: the Debian packages this machine lacks could not be installed ($failed): ${missing[*]}" >&2
    command="apt-get install ${missing[*]}"
    if [ ${#SUDO[@]} -eq 0 ]; then
      echo "install-deps: install them as root, then start again: $command" >&2
    elif command -v sudo >/dev/null; then
      echo "install-deps: install them as a user with sudo rights, then start again: sudo $command (or as root: su -c '$command')" >&2
    else
      echo "install-deps: install them as root, then start again: su -c '$command'" >&2
    fi
    exit 1
  fi
  check || { echo "install-deps: the build cannot be configured yet (see above)" >&2; exit 1; }
fi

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
  # What the install below chooses, given also to the command that a user is told to run.
  options=(--no-install-recommends)
  command="apt-get install ${options[*]} ${missing[*]}"
  # Root installs them; another user through sudo, which asks for the user's password. Where
  # that cannot be done (no sudo, a user whom sudo refuses), it says so in one line with the
  # command that installs them, and fails.
  SUDO=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "install-deps: this machine lacks Debian packages and has no sudo to install them with: install them as root, then start again: su -c '$command'" >&2
      exit 1
    fi
    if ! sudo -v -p "install-deps: this machine lacks Debian packages; to install them, sudo asks for %p's password: "; then
      echo "install-deps: sudo does not let $(id -un) install the Debian packages this machine lacks (see above): install them as root, then start again: su -c '$command'" >&2
      exit 1
    fi
    SUDO=(sudo)
  fi
  echo "Installing the Debian packages this machine lacks: ${missing[*]}"
  if ! "${SUDO[@]}" apt-get update -qq ||
    ! DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -q "${options[@]}" "${missing[@]}"; then
    echo "install-deps: apt-get could not install them (see above): once that is mended, install them, then start again: ${SUDO[*]}${SUDO[*]:+ }$command" >&2
    exit 1
  fi
  check || { echo "install-deps: the build cannot be configured yet (see above)" >&2; exit 1; }
fi

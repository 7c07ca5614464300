# Shared steps of scripts/setup and scripts/test; sourced, not run.
set -euo pipefail
KORVADEN_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
KORVADEN_BUILD=${KORVADEN_BUILD:-$KORVADEN_ROOT/build}

# Installs the Debian packages of scripts/packages.txt that are missing.
install_packages() {
  local wanted missing=()
  wanted=$(grep -v '^#' "$KORVADEN_ROOT/scripts/packages.txt" | grep -v '^$')
  for p in $wanted; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get -o DPkg::Lock::Timeout=600 update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${missing[@]}"
}

# Configures and builds the whole tree with Ninja.
build_project() {
  cmake -S "$KORVADEN_ROOT" -B "$KORVADEN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$KORVADEN_BUILD" -j "$(nproc)"
}

# Shared by scripts/play and scripts/test: installs the Debian packages the
# project needs when any is missing, then configures and builds a preset.
# Sourced, not run.

zorva_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

zorva_install_packages() {  # [LIST]: scripts/packages.txt unless named
  local wanted missing=()
  mapfile -t wanted < <(grep -v '^\s*\(#\|$\)' "${1:-$zorva_root/scripts/packages.txt}")
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      sudo=(sudo)
    else
      echo "These Debian packages are missing; install them as root:" >&2
      echo "  apt-get install ${missing[*]}" >&2
      return 1
    fi
  fi
  # A mirror that fails for a moment (or another apt holding the lists'
  # lock) gets two more tries, a little apart.
  local try
  for try in 1 2 3; do
    "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -q &&
      DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -q \
        --no-install-recommends "${missing[@]}" && return 0
    [ $try = 3 ] || { echo "apt-get failed; trying again in $((try * 20)) s" >&2; sleep $((try * 20)); }
  done
  return 1
}

zorva_build() {
  local preset=$1
  cmake --preset "$preset" -S "$zorva_root" >/dev/null && cmake --build --preset "$preset"
}

# Shared by the scripts: installs the Debian packages the project needs when
# any is missing, configures and builds a preset, and times the stages of a
# long run. Sourced, not run.

zorva_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

zorva_install_packages() {  # [LIST]: scripts/packages/base.txt unless named
  local wanted missing=()
  mapfile -t wanted < <(grep -v '^\s*\(#\|$\)' "${1:-$zorva_root/scripts/packages/base.txt}")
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

# zorva_build PRESET [-B DIR] [TARGET...]: configures PRESET (in DIR instead
# of the preset's own build folder when given) and builds the targets named,
# else the preset's own.
zorva_build() {
  local preset=$1 dir=
  shift
  if [ "${1:-}" = -B ]; then dir=$2; shift 2; fi
  local configure=(--preset "$preset" -S "$zorva_root") build=(--preset "$preset") targets=()
  if [ -n "$dir" ]; then configure+=(-B "$dir"); build=("$dir"); fi
  [ $# -eq 0 ] || targets=(--target "$@")
  cmake "${configure[@]}" >/dev/null && cmake --build "${build[@]}" "${targets[@]}"
}

# zorva_commit_time: every build of a commit stamps its files with the
# commit's time (SOURCE_DATE_EPOCH, unless set already; unset outside git).
zorva_commit_time() {
  SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$zorva_root" log -1 --format=%ct 2>/dev/null || true)}
  if [ -n "$SOURCE_DATE_EPOCH" ]; then export SOURCE_DATE_EPOCH; else unset SOURCE_DATE_EPOCH; fi
}

# zorva_libraries VARIABLE SCRIPT CACHE: runs SCRIPT (scripts/web-deps or
# scripts/windows-deps), which builds a platform's libraries once and prints
# their prefix, and exports that prefix as VARIABLE. A CMake cache (CACHE,
# a CMakeCache.txt) made against other libraries is removed, so that the
# build is configured afresh (as --fresh does: without the old cache).
zorva_libraries() {
  local variable=$1 script=$2 cache=$3 prefix
  prefix=$("$script") || return
  export "$variable=$prefix"
  if ! grep -qx "$variable:[A-Z]*=$prefix" "$cache" 2>/dev/null; then
    rm -rf "$cache" "$(dirname "$cache")/CMakeFiles"
  fi
}

# zorva_stage NAME COMMAND...: runs COMMAND between a line that names the
# stage and one with its outcome and time, adds NAME to zorva_failed when it
# fails and returns its status. COMMAND runs as a condition, where set -e
# does not stop it part way: a stage of several steps chains them with &&.
zorva_failed=()
zorva_stage() {
  local name=$1 start=$SECONDS status=0
  shift
  echo "== $name"
  "$@" || status=$?
  if [ $status -eq 0 ]; then
    echo "== $name: passed in $((SECONDS - start)) s"
  else
    echo "== $name: FAILED after $((SECONDS - start)) s"
    zorva_failed+=("$name")
  fi
  return $status
}

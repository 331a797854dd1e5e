# Shared by scripts/web-deps and scripts/windows-deps, which build a
# platform's libraries from Debian's source packages into a cached prefix.
# Sourced, not run. The script sets first:
#   log        a function that writes a line to stderr under its name
#   cache key  the cache folder and the key of this build
#   prefix     $cache/$key, where the libraries go
#   jobs       build jobs
#   deps_cmake CMake options every library gets (the toolchain file, ...)

# deps_cached: prints the prefix and succeeds when it is built.
deps_cached() {
  [ -f "$prefix/.complete" ] || return 1
  log "cached: $prefix"
  echo "$prefix"
}

# deps_start: exits with the prefix when it is built; otherwise waits for any
# other run that builds the same key (one build at a time: a second run takes
# the first's result), then starts afresh in $work, the build's folder.
deps_start() {
  deps_cached && exit 0
  mkdir -p "$cache"
  exec 9>"$cache/lock-$key"
  flock 9
  deps_cached && exit 0
  work=$cache/work-$key
  rm -rf "$work" "$prefix"
  mkdir -p "$work" "$prefix"
  cd "$work"
}

timed() {  # timed NAME COMMAND...: runs it and records how long it took
  local name=$1 start=$SECONDS
  shift
  log "building $name"
  "$@" >"$work/$name.log" 2>&1 || { log "$name failed; see $work/$name.log"; tail -30 "$work/$name.log" >&2; return 1; }
  echo "$name $((SECONDS - start)) s" >>"$work/timings.txt"
}

# srcdir NAME: the unpacked source folder of the source package NAME.
srcdir() { find "$work" -maxdepth 1 -type d -name "$1-[0-9]*" | head -1; }

cmake_dep() {  # cmake_dep JOBS SOURCE-DIR OPTIONS...: static build and install
  local j=$1 src=$2
  shift 2
  local build
  build=$work/build-$(basename "$src")
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${deps_cmake[@]}" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
    "$@" &&
  cmake --build "$build" -j "$j" && cmake --install "$build"
}

# SDL2_ttf's and SDL2_image's static CMake builds write no pkg-config entry;
# the game's build looks them up that way.
pc_entry() {  # pc_entry NAME SOURCE-VERSION REQUIRES-PRIVATE
  local version=${2#*=}
  version=${version%%[+-]*}
  cat >"$prefix/lib/pkgconfig/$1.pc" <<PC
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include
Name: $1
Description: $1 for SDL2, static
Version: $version
Requires: sdl2
Requires.private: $3
Libs: -L\${libdir} -l$1
Cflags: -I\${includedir}/SDL2
PC
}

# deps_finish SOURCE...: keeps the timings and the sources' versions beside
# the libraries, marks the prefix built, removes the build's folder and
# prints the prefix.
deps_finish() {
  { cat "$work/timings.txt"; echo "total $SECONDS s"; } >"$prefix/timings.txt"
  printf '%s\n' "$@" >"$prefix/sources.txt"
  touch "$prefix/.complete"
  rm -rf "$work"
  log "built:"
  sed 's/^/  /' "$prefix/timings.txt" >&2
  echo "$prefix"
}

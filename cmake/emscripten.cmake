# Cross-compiles for the web with Debian's Emscripten: its own toolchain file,
# with the project's emulator, and the libraries of scripts/web-deps found
# before anything in Emscripten's sysroot. ZORVA_WEB_DEPS names that prefix;
# it is also read from the environment so that try_compile projects see it.
if(NOT ZORVA_WEB_DEPS)
  set(ZORVA_WEB_DEPS "$ENV{ZORVA_WEB_DEPS}")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZORVA_WEB_DEPS)

# CMake's try-runs and the tests run under node (scripts/emulators/node-run): the
# emulator Emscripten's file would pick passes a flag node 20 rejects.
get_filename_component(ZORVA_NODE_RUN ${CMAKE_CURRENT_LIST_DIR}/../scripts/emulators/node-run ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ZORVA_NODE_RUN})

find_file(ZORVA_EMSCRIPTEN_TOOLCHAIN Emscripten.cmake
  PATHS /usr/share/emscripten/cmake/Modules/Platform /usr/lib/emscripten/cmake/Modules/Platform
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT ZORVA_EMSCRIPTEN_TOOLCHAIN)
  message(FATAL_ERROR "Debian's Emscripten toolchain file is missing: install the emscripten package (scripts/packages/web.txt)")
endif()
include(${ZORVA_EMSCRIPTEN_TOOLCHAIN})

# emcc's JavaScript optimizer, run at link time, needs Debian's acorn, which
# a node not from Debian does not look for.
foreach(lang C CXX)
  set(CMAKE_${lang}_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
endforeach()

# The prefix comes first, so that find_package() does not take the port
# configurations in Emscripten's sysroot (SDL2's among them), and
# pkg-config sees only the prefix's entries, never the machine's. The
# libraries are static: pkg-config also lists their private dependencies.
if(ZORVA_WEB_DEPS)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${ZORVA_WEB_DEPS})
  list(PREPEND CMAKE_PREFIX_PATH ${ZORVA_WEB_DEPS})
  set(ENV{PKG_CONFIG_LIBDIR} "${ZORVA_WEB_DEPS}/lib/pkgconfig")
else()
  set(ENV{PKG_CONFIG_LIBDIR} "${EMSCRIPTEN_SYSROOT}/lib/pkgconfig")
endif()
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(PKG_CONFIG_ARGN --static)

# The same bytes from any checkout and any cache folder: source paths
# (__FILE__, as in SDL's asserts) relative to the source tree being built,
# the libraries' own sources included.
string(APPEND CMAKE_C_FLAGS_INIT " -ffile-prefix-map=${CMAKE_SOURCE_DIR}=.")
string(APPEND CMAKE_CXX_FLAGS_INIT " -ffile-prefix-map=${CMAKE_SOURCE_DIR}=.")

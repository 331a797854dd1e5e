# Cross-compiles for 64-bit Windows with Debian's mingw-w64, POSIX thread
# model (the win32 model of GCC 12 has no std::thread or std::mutex).
# ZORVA_WINDOWS_DEPS names the prefix holding the libraries built by
# scripts/windows-deps; it is also read from the environment so that
# try_compile projects see it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZORVA_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZORVA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZORVA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZORVA_MINGW_TRIPLE}-windres)

if(NOT ZORVA_WINDOWS_DEPS)
  set(ZORVA_WINDOWS_DEPS "$ENV{ZORVA_WINDOWS_DEPS}")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZORVA_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${ZORVA_MINGW_TRIPLE} ${ZORVA_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees only the Windows libraries, and everything but OpenAL Soft
# links statically: the game ships as zorva.exe with OpenAL32.dll beside it
# (its static library needs CMake 3.26 to install: scripts/windows-deps).
if(ZORVA_WINDOWS_DEPS)
  set(ENV{PKG_CONFIG_LIBDIR} "${ZORVA_WINDOWS_DEPS}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
endif()
set(PKG_CONFIG_ARGN --static)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# The same bytes from any checkout: no link time in the PE headers, and
# source paths (__FILE__) relative to the source tree.
string(APPEND CMAKE_C_FLAGS_INIT " -ffile-prefix-map=${CMAKE_SOURCE_DIR}=.")
string(APPEND CMAKE_CXX_FLAGS_INIT " -ffile-prefix-map=${CMAKE_SOURCE_DIR}=.")
string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -Wl,--no-insert-timestamp")
string(APPEND CMAKE_SHARED_LINKER_FLAGS_INIT " -Wl,--no-insert-timestamp")

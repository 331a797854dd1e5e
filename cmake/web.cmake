# The web build's libraries: all static, from the prefix scripts/web-deps
# built (ZORVA_WEB_DEPS, read by cmake/emscripten.cmake). They are found
# with pkg-config under the same imported targets as the native build's, so
# the engine links the same names on every platform. OpenAL is Emscripten's
# own Web Audio implementation (-lopenal); there are no threads.
if(NOT ZORVA_WEB_DEPS OR NOT EXISTS "${ZORVA_WEB_DEPS}/.complete")
  message(FATAL_ERROR "ZORVA_WEB_DEPS (${ZORVA_WEB_DEPS}) holds no web libraries: configure with "
                      "ZORVA_WEB_DEPS=$(scripts/web-deps) cmake --preset web")
endif()

# The native build's data generators never run here: Info/ comes from a
# native build of the same tree (scripts/web makes it).
set(ZORVA_HOST_BUILD "" CACHE PATH "A native build of this tree: its Info/ is used")
if(NOT EXISTS ${ZORVA_HOST_BUILD}/Info/resources.txt)
  message(FATAL_ERROR "ZORVA_HOST_BUILD (${ZORVA_HOST_BUILD}) holds no native build with Info/: build the release preset first")
endif()

find_package(PkgConfig REQUIRED)
# Every entry is the prefix's: pkg-config reads no other folder, and each
# library must come from there, not from Emscripten's sysroot.
foreach(entry SDL2:sdl2 SDL2_TTF:SDL2_ttf SDL2_IMAGE:SDL2_image SNDFILE:sndfile FREETYPE:freetype2
              OGG:ogg VORBIS:vorbis VORBISFILE:vorbisfile)
  string(REPLACE ":" ";" entry ${entry})
  list(GET entry 0 var)
  list(GET entry 1 module)
  pkg_check_modules(${var} REQUIRED IMPORTED_TARGET ${module})
  if(NOT "${${var}_PREFIX}" STREQUAL "${ZORVA_WEB_DEPS}")
    message(FATAL_ERROR "${module} was found outside ZORVA_WEB_DEPS (${ZORVA_WEB_DEPS}): ${${var}_PREFIX}")
  endif()
endforeach()

# Emscripten's OpenAL, under the native build's target name.
if(NOT TARGET PkgConfig::OPENAL)
  add_library(PkgConfig::OPENAL INTERFACE IMPORTED)
  set_target_properties(PkgConfig::OPENAL PROPERTIES INTERFACE_LINK_LIBRARIES openal)
endif()

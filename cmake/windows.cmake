# The Windows program: the game's own WinMain is the process entry (no
# console, no SDL2main), with its icon, manifest and version information,
# and the zip a player unpacks. Included by the top-level CMakeLists.txt when
# cross-compiling for Windows.
#
# The asset and icon generators are host tools: they come from a native build
# of the same tree, named by ZORVA_HOST_BUILD (scripts/windows makes it).
set(ZORVA_HOST_BUILD "" CACHE PATH "A native build of this tree: its Info/ and its icon generator are used")
file(GLOB_RECURSE ZORVA_HOST_ICONGEN LIST_DIRECTORIES false ${ZORVA_HOST_BUILD}/zorva-icongen ${ZORVA_HOST_BUILD}/*/zorva-icongen)
if(ZORVA_HOST_ICONGEN)
  list(GET ZORVA_HOST_ICONGEN 0 ZORVA_HOST_ICONGEN)
endif()
if(NOT EXISTS ${ZORVA_HOST_BUILD}/Info/resources.txt OR NOT ZORVA_HOST_ICONGEN)
  message(FATAL_ERROR "ZORVA_HOST_BUILD (${ZORVA_HOST_BUILD}) holds no native build with Info/ and zorva-icongen")
endif()

# SDL's main() wrapper is not used anywhere.
target_compile_definitions(zorva_engine_api INTERFACE SDL_MAIN_HANDLED)
target_link_libraries(zorva_platform PRIVATE shell32 ole32)

# The test programs' few POSIX calls.
if(ZORVA_BUILD_TESTS)
  add_compile_options("SHELL:-include ${CMAKE_SOURCE_DIR}/tests/support/windows_posix.h")
endif()

# OpenAL Soft is the one DLL; it sits, stripped, beside every program that
# uses it. strip writes the PE header's time stamp anew, from
# SOURCE_DATE_EPOCH when set, else the clock: 0, as the linker's
# --no-insert-timestamp leaves it.
set(ZORVA_OPENAL_DLL ${ZORVA_WINDOWS_DEPS}/bin/OpenAL32.dll)
if(NOT EXISTS ${ZORVA_OPENAL_DLL})
  message(FATAL_ERROR "ZORVA_WINDOWS_DEPS (${ZORVA_WINDOWS_DEPS}) holds no OpenAL32.dll: run scripts/windows-deps")
endif()
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/OpenAL32.dll
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0
          ${CMAKE_STRIP} --strip-unneeded -o ${CMAKE_BINARY_DIR}/OpenAL32.dll ${ZORVA_OPENAL_DLL}
  DEPENDS ${ZORVA_OPENAL_DLL})

# Info/ as the native build laid it out (less ZORVA_INFO_RUN_FILES), and the
# DLL: what the game and the test programs need to run.
list(TRANSFORM ZORVA_INFO_RUN_FILES PREPEND ${ZORVA_INFO_DIR}/ OUTPUT_VARIABLE ZORVA_INFO_RUN_PATHS)
add_custom_target(zorva_assets ALL
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${ZORVA_HOST_BUILD}/Info ${ZORVA_INFO_DIR}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${ZORVA_INFO_RUN_PATHS}
  DEPENDS ${CMAKE_BINARY_DIR}/OpenAL32.dll
  COMMENT "Copying Info/ from the native build")

# The icon at the sizes Explorer and the taskbar use, drawn by the host tool.
set(ZORVA_ICON_SIZES 16 24 32 48 64 256)
set(ZORVA_ICON_PNGS)
foreach(size ${ZORVA_ICON_SIZES})
  list(APPEND ZORVA_ICON_PNGS ${CMAKE_BINARY_DIR}/icons/zorva-${size}.png)
endforeach()
set(ZORVA_ICO ${CMAKE_BINARY_DIR}/icons/zorva.ico)
set(ZORVA_ICON_COMMANDS)
foreach(size ${ZORVA_ICON_SIZES})
  list(APPEND ZORVA_ICON_COMMANDS COMMAND ${ZORVA_HOST_ICONGEN} ${CMAKE_BINARY_DIR}/icons/zorva-${size}.png ${size})
endforeach()
add_custom_command(
  OUTPUT ${ZORVA_ICO}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons
  ${ZORVA_ICON_COMMANDS}
  COMMAND ${CMAKE_SOURCE_DIR}/packaging/windows/make-ico.sh ${ZORVA_ICO} ${ZORVA_ICON_PNGS}
  DEPENDS ${ZORVA_HOST_ICONGEN} ${CMAKE_SOURCE_DIR}/packaging/windows/make-ico.sh
  COMMENT "Drawing the Windows icon")

set(ZORVA_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
set(ZORVA_VERSION_QUAD "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
set(ZORVA_MANIFEST ${CMAKE_BINARY_DIR}/zorva.exe.manifest)
configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/zorva.exe.manifest ${ZORVA_MANIFEST} @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/zorva.rc.in ${CMAKE_BINARY_DIR}/zorva.rc @ONLY)
set_source_files_properties(${CMAKE_BINARY_DIR}/zorva.rc PROPERTIES OBJECT_DEPENDS "${ZORVA_ICO};${ZORVA_MANIFEST}")

# WinMain lives in the game library: the C runtime asks for it only after the
# libraries were searched, so the link is told to take it in first.
target_sources(zorva PRIVATE ${CMAKE_BINARY_DIR}/zorva.rc)
target_link_options(zorva PRIVATE -mwindows -Wl,-u,WinMain -s)

# The zip: one folder ZORVA/ with the program, its DLL, Info/, the licences
# and a README, packed the same way by every build of a commit (sorted
# entries, one time, fixed permissions) by Debian's Python.
find_program(ZORVA_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(ZORVA_ZIP ${CMAKE_BINARY_DIR}/zorva-windows-x64.zip)
set(ZORVA_STAGE ${CMAKE_BINARY_DIR}/zip)
list(TRANSFORM ZORVA_INFO_RUN_FILES PREPEND ${ZORVA_STAGE}/ZORVA/Info/ OUTPUT_VARIABLE ZORVA_STAGE_RUN_PATHS)
# Packed on every build: cheap, and never older than what it holds.
add_custom_target(zorva_zip ALL
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${ZORVA_STAGE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZORVA_STAGE}/ZORVA
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:zorva> ${CMAKE_BINARY_DIR}/OpenAL32.dll ${ZORVA_STAGE}/ZORVA/
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${ZORVA_INFO_DIR} ${ZORVA_STAGE}/ZORVA/Info
  COMMAND ${CMAKE_COMMAND} -E rm -f ${ZORVA_STAGE_RUN_PATHS}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/LICENSE ${ZORVA_STAGE}/ZORVA/LICENSE.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/windows/README.txt ${ZORVA_STAGE}/ZORVA/README.txt
  COMMAND ${ZORVA_PYTHON3} ${CMAKE_SOURCE_DIR}/packaging/make-zip.py ${ZORVA_ZIP} ${ZORVA_STAGE}/ZORVA ${CMAKE_SOURCE_DIR}
  BYPRODUCTS ${ZORVA_ZIP}
  COMMENT "Packing ${ZORVA_ZIP}")
add_dependencies(zorva_zip zorva zorva_assets)

# The installer (NSIS, from Debian's nsis package): the zip's folder, the
# icon, the licence and a picture for its finish page, built after the zip on
# every build.
find_program(ZORVA_MAKENSIS makensis)
if(ZORVA_MAKENSIS)
  set(ZORVA_INSTALLER ${CMAKE_BINARY_DIR}/zorva-${PROJECT_VERSION}-setup-x64.exe)
  set(ZORVA_INSTALLER_FILES ${CMAKE_BINARY_DIR}/installer/files.nsh)
  # The finish page's picture, drawn from the game's own background and icon.
  set(ZORVA_INSTALLER_SIDE ${CMAKE_BINARY_DIR}/installer/side.bmp)
  add_custom_command(
    OUTPUT ${ZORVA_INSTALLER_SIDE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/installer
    COMMAND ${ZORVA_HOST_ICONGEN} --installer-side ${ZORVA_INSTALLER_SIDE} ${ZORVA_HOST_BUILD}/Info/bg.png
    DEPENDS ${ZORVA_HOST_ICONGEN} ${ZORVA_HOST_BUILD}/Info/bg.png
    COMMENT "Drawing the installer's picture")
  add_custom_target(zorva_installer ALL
    COMMAND ${CMAKE_COMMAND} -DSTAGE=${ZORVA_STAGE}/ZORVA -DOUT=${ZORVA_INSTALLER_FILES}
            -P ${CMAKE_SOURCE_DIR}/packaging/windows/installer-files.cmake
    COMMAND ${ZORVA_MAKENSIS} -V2 -WX -NOCD
            -DVERSION=${PROJECT_VERSION} -DVERSION_QUAD=${ZORVA_VERSION_QUAD}
            -DOUTFILE=${ZORVA_INSTALLER} -DICON=${ZORVA_ICO}
            -DLICENSE_FILE=${ZORVA_STAGE}/ZORVA/LICENSE.txt -DFILES_NSH=${ZORVA_INSTALLER_FILES}
            -DSIDE_BITMAP=${ZORVA_INSTALLER_SIDE}
            ${CMAKE_SOURCE_DIR}/packaging/windows/installer.nsi
    DEPENDS ${ZORVA_INSTALLER_SIDE} ${ZORVA_ICO}
    BYPRODUCTS ${ZORVA_INSTALLER} ${ZORVA_INSTALLER_FILES}
    COMMENT "Building ${ZORVA_INSTALLER}")
  add_dependencies(zorva_installer zorva_zip)
else()
  message(WARNING "makensis not found (Debian's nsis package): no installer")
endif()

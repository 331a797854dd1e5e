# Installs ZORVA like a desktop game: the binary and its data, the menu
# entry and the AppStream metadata named after the game's AppStream id, the
# generated icons and the manual page.
#
# Two install components: game (the binary, menu entry, metadata, manual
# page, licence) and data (Info/ and the icons, the same bytes on every
# machine), so that a package can ship the data apart from the binary.
#
# ZORVA_GAMES_LAYOUT puts the binary in games/ and its data in
# share/games/zorva, as Debian lays out games; otherwise bin/ and
# share/zorva. The game looks for its data beside itself in either layout.
option(ZORVA_GAMES_LAYOUT "Install the binary in games/ and its data in share/games/zorva" OFF)
if(ZORVA_GAMES_LAYOUT)
  set(zorva_bin_dir games)
  set(zorva_data_dir ${CMAKE_INSTALL_DATADIR}/games/zorva)
else()
  set(zorva_bin_dir ${CMAKE_INSTALL_BINDIR})
  set(zorva_data_dir ${CMAKE_INSTALL_DATADIR}/zorva)
endif()
# The project owns no domain, so its id lives under the reserved .invalid
# name (zorva.invalid), which no one else can own either.
set(ZORVA_APP_ID invalid.zorva.zorva)

install(TARGETS zorva RUNTIME DESTINATION ${zorva_bin_dir} COMPONENT game)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT game)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${ZORVA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT game)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${ZORVA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        COMPONENT game)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/zorva.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT game)

if(ZORVA_BUILD_DATA)
  # Info/ less ZORVA_INFO_RUN_FILES.
  set(zorva_run_patterns)
  foreach(file ${ZORVA_INFO_RUN_FILES})
    list(APPEND zorva_run_patterns PATTERN ${file} EXCLUDE)
  endforeach()
  install(DIRECTORY ${ZORVA_INFO_DIR}/ DESTINATION ${zorva_data_dir}/Info COMPONENT data ${zorva_run_patterns})
  include(${CMAKE_SOURCE_DIR}/tools/icon.cmake)
  foreach(size ${ZORVA_ICON_SIZES})
    install(FILES ${CMAKE_BINARY_DIR}/icons/${size}x${size}/zorva.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT data)
  endforeach()
endif()

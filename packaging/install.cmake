# Installs ZORVA like a desktop game: the binary and its data, the menu
# entry and the AppStream metadata named after the game's AppStream id, the
# generated icons and the manual page.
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

install(TARGETS zorva RUNTIME DESTINATION ${zorva_bin_dir})
set(zorva_run_patterns)
foreach(file ${ZORVA_INFO_RUN_FILES})
  list(APPEND zorva_run_patterns PATTERN ${file} EXCLUDE)
endforeach()
install(DIRECTORY ${ZORVA_INFO_DIR}/ DESTINATION ${zorva_data_dir}/Info ${zorva_run_patterns})
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

include(${CMAKE_SOURCE_DIR}/tools/icon.cmake)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${ZORVA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${ZORVA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/zorva.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
foreach(size ${ZORVA_ICON_SIZES})
  install(FILES ${CMAKE_BINARY_DIR}/icons/${size}x${size}/zorva.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Installs ZORVA like a desktop game: the menu entry and the generated icon
# beside the binary and data that the top-level rules install. Safe to
# include more than once.
get_property(zorva_packaging_done GLOBAL PROPERTY ZORVA_PACKAGING_INCLUDED)
if(NOT zorva_packaging_done)
  set_property(GLOBAL PROPERTY ZORVA_PACKAGING_INCLUDED ON)
  include(${CMAKE_SOURCE_DIR}/tools/icon.cmake)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/zorva.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${ZORVA_ICON} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps)
endif()

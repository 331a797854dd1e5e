# The desktop icon, drawn by tools/icon_gen.cpp at build time.
if(NOT TARGET zorva-icongen)
  add_executable(zorva-icongen ${CMAKE_CURRENT_LIST_DIR}/icon_gen.cpp)
  target_link_libraries(zorva-icongen PRIVATE PkgConfig::SDL2 PkgConfig::SDL2_IMAGE zorva_warnings)
  set(ZORVA_ICON ${CMAKE_BINARY_DIR}/icons/zorva.png CACHE INTERNAL "the generated 64 x 64 desktop icon")
  add_custom_command(
    OUTPUT ${ZORVA_ICON}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons
    COMMAND zorva-icongen ${ZORVA_ICON} 64
    DEPENDS zorva-icongen
    COMMENT "Drawing the desktop icon")
  add_custom_target(zorva_icon ALL DEPENDS ${ZORVA_ICON})
endif()

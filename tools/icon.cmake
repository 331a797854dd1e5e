# The desktop icons, drawn by tools/icon_gen.cpp at build time at every size
# the menus and software centres ask for (below 32 px its glow smears).
# A cross build runs the native build's generator (cmake/host-tools.cmake).
if(NOT TARGET zorva_icon)
  if(NOT TARGET zorva-icongen)
    add_executable(zorva-icongen ${CMAKE_CURRENT_LIST_DIR}/icon_gen.cpp)
    target_link_libraries(zorva-icongen PRIVATE PkgConfig::SDL2 PkgConfig::SDL2_IMAGE zorva_warnings)
  endif()
  set(ZORVA_ICON_SIZES 32 48 64 128 256 CACHE INTERNAL "the sizes of the desktop icon")
  set(icons)
  foreach(size ${ZORVA_ICON_SIZES})
    set(icon ${CMAKE_BINARY_DIR}/icons/${size}x${size}/zorva.png)
    add_custom_command(
      OUTPUT ${icon}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
      COMMAND zorva-icongen ${icon} ${size}
      DEPENDS zorva-icongen
      COMMENT "Drawing the ${size} px desktop icon")
    list(APPEND icons ${icon})
  endforeach()
  add_custom_target(zorva_icon ALL DEPENDS ${icons})
endif()

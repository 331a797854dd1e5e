# A Linux cross build: the asset and icon generators are host tools, so they
# come from a native build of the same tree, named by ZORVA_HOST_BUILD
# (Debian's cross build needs none: it builds the game alone, without
# ZORVA_BUILD_DATA, and the data is the arch:all zorva-data). Its Info/ is
# the one every build ships: the generator writes the same bytes wherever
# it runs.
set(ZORVA_HOST_BUILD "" CACHE PATH "A native build of this tree: its Info/ and its icon generator are used")
if(NOT EXISTS ${ZORVA_HOST_BUILD}/Info/resources.txt OR NOT EXISTS ${ZORVA_HOST_BUILD}/zorva-icongen)
  message(FATAL_ERROR "ZORVA_HOST_BUILD (${ZORVA_HOST_BUILD}) holds no native build with Info/ and zorva-icongen")
endif()
add_executable(zorva-icongen IMPORTED)
set_target_properties(zorva-icongen PROPERTIES IMPORTED_LOCATION ${ZORVA_HOST_BUILD}/zorva-icongen)
# Info/ as the native build laid it out, less ZORVA_INFO_RUN_FILES.
list(TRANSFORM ZORVA_INFO_RUN_FILES PREPEND ${ZORVA_INFO_DIR}/ OUTPUT_VARIABLE ZORVA_INFO_RUN_PATHS)
add_custom_target(zorva_assets ALL
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${ZORVA_HOST_BUILD}/Info ${ZORVA_INFO_DIR}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${ZORVA_INFO_RUN_PATHS}
  COMMENT "Copying Info/ from the native build")

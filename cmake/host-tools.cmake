# A Linux cross build: the asset and icon generators are host tools, so they
# come from a native build of the same tree, named by ZORVA_HOST_BUILD
# (debian/rules makes it for a cross build of the package). Its Info/ is
# the one every build ships: the generator writes the same bytes wherever
# it runs.
set(ZORVA_HOST_BUILD "" CACHE PATH "A native build of this tree: its Info/ and its icon generator are used")
if(NOT EXISTS ${ZORVA_HOST_BUILD}/Info/resources.txt OR NOT EXISTS ${ZORVA_HOST_BUILD}/zorva-icongen)
  message(FATAL_ERROR "ZORVA_HOST_BUILD (${ZORVA_HOST_BUILD}) holds no native build with Info/ and zorva-icongen")
endif()
add_executable(zorva-icongen IMPORTED)
set_target_properties(zorva-icongen PROPERTIES IMPORTED_LOCATION ${ZORVA_HOST_BUILD}/zorva-icongen)
# Info/ as the native build laid it out, never a table left there by a run.
add_custom_target(zorva_assets ALL
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${ZORVA_HOST_BUILD}/Info ${ZORVA_INFO_DIR}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${ZORVA_INFO_DIR}/Data.txt ${ZORVA_INFO_DIR}/Data.txt.lock
  COMMENT "Copying Info/ from the native build")

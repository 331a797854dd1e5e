# cmake -DSTAGE=DIR -DOUT=FILE -P installer-files.cmake: writes the NSIS
# include that names every file of the staged ZORVA folder, so that the
# installer copies, checks and the uninstaller removes exactly those files
# (and no table or log the game wrote beside them).
#
# It defines ZORVA_SIZE_KB and three macros:
#   ZORVA_INSTALL_FILES   File commands, folder by folder
#   ZORVA_CHECK_FILES     ZORVA_CHECK_FILE "relative\path" for each file
#   ZORVA_REMOVE_FILES    Delete each file, then RMDir each folder, deepest
#                         first (RMDir without /r leaves a folder still in use)
if(NOT STAGE OR NOT OUT)
  message(FATAL_ERROR "usage: cmake -DSTAGE=DIR -DOUT=FILE -P installer-files.cmake")
endif()
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${STAGE} ${STAGE}/*)
list(SORT files)
if(NOT files)
  message(FATAL_ERROR "${STAGE} holds no files")
endif()

set(size 0)
set(install "")
set(check "")
set(remove "")
set(dirs "")
set(outdir "-")
foreach(rel ${files})
  file(SIZE ${STAGE}/${rel} bytes)
  math(EXPR size "${size} + ${bytes}")
  get_filename_component(dir ${rel} DIRECTORY)
  string(REPLACE "/" "\\" win ${rel})
  if(NOT dir STREQUAL outdir)
    set(outdir ${dir})
    if(dir STREQUAL "")
      string(APPEND install "  SetOutPath \"$INSTDIR\"\n")
    else()
      string(REPLACE "/" "\\" windir ${dir})
      string(APPEND install "  SetOutPath \"$INSTDIR\\${windir}\"\n")
    endif()
  endif()
  string(APPEND install "  File \"${STAGE}/${rel}\"\n")
  string(APPEND check "  !insertmacro ZORVA_CHECK_FILE \"${win}\"\n")
  string(APPEND remove "  Delete \"$INSTDIR\\${win}\"\n")
  # Every folder on the way, once.
  while(NOT dir STREQUAL "")
    list(APPEND dirs ${dir})
    get_filename_component(dir ${dir} DIRECTORY)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES dirs)
# Deepest first: a folder sorts after the folders that hold it.
list(SORT dirs ORDER DESCENDING)
foreach(dir ${dirs})
  string(REPLACE "/" "\\" windir ${dir})
  string(APPEND remove "  RMDir \"$INSTDIR\\${windir}\"\n")
endforeach()
math(EXPR kb "(${size} + 1023) / 1024")

file(WRITE ${OUT}.tmp
"; Made by packaging/windows/installer-files.cmake from the staged folder.
!define ZORVA_SIZE_KB ${kb}
!macro ZORVA_INSTALL_FILES
${install}!macroend
!macro ZORVA_CHECK_FILES
${check}!macroend
!macro ZORVA_REMOVE_FILES
${remove}!macroend
")
file(RENAME ${OUT}.tmp ${OUT})

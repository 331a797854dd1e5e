# The web page: the game built with Emscripten into zorva.js and
# zorva.wasm, its data package zorva.data, and the page around them
# (packaging/web/). Included by the top-level CMakeLists.txt when building
# with Emscripten (the `web` preset).
#
# Written beside the build folder (build/web/cmake):
#   build/web/site/          the page, every URL in it relative
#   build/web/site-nofont/   the same page whose package lacks the title
#                            menu's font (target zorva_site_nofont, for the
#                            page tests of the drawn error box)
#   build/web/zorva-web.zip  the site's files, packed reproducibly
#
# Info/ comes from a native build of the same tree (ZORVA_HOST_BUILD, checked
# by cmake/web.cmake), as for Windows: the generators are never built for
# the web.
set(ZORVA_WEB_OUT ${CMAKE_BINARY_DIR}/.. CACHE PATH "Where the site folders and the zip are written")
get_filename_component(ZORVA_WEB_OUT ${ZORVA_WEB_OUT} ABSOLUTE)
set(ZORVA_SITE ${ZORVA_WEB_OUT}/site)
set(ZORVA_SITE_NOFONT ${ZORVA_WEB_OUT}/site-nofont)

find_program(ZORVA_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
find_program(ZORVA_FILE_PACKAGER file_packager PATHS ${EMSCRIPTEN_ROOT_PATH}/tools /usr/share/emscripten/tools
  NO_DEFAULT_PATH REQUIRED)

# The drawn message box's font: DejaVu Sans from fonts-dejavu-core, cut down
# to Latin-1 and the ellipsis (the game's texts are Latin-1) by fontTools'
# subsetter: 40 KB in place of 757 KB.
set(ZORVA_BOX_FONT_SOURCE /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf CACHE FILEPATH
  "The font the drawn message box's cut-down font is made from (fonts-dejavu-core)")
set(ZORVA_BOX_FONT_LICENSE /usr/share/doc/fonts-dejavu-core/copyright)
set(ZORVA_BOX_DIR ${CMAKE_BINARY_DIR}/box)
add_custom_command(
  OUTPUT ${ZORVA_BOX_DIR}/DejaVuSans.ttf
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZORVA_BOX_DIR}
  COMMAND ${ZORVA_PYTHON3} -m fontTools.subset ${ZORVA_BOX_FONT_SOURCE} "--unicodes=U+0020-007E,U+00A0-00FF,U+2026"
          --output-file=${ZORVA_BOX_DIR}/DejaVuSans.ttf
  DEPENDS ${ZORVA_BOX_FONT_SOURCE}
  COMMENT "Cutting the message box's font down to Latin-1")

# The data package and its loader, packed by one command for both sites;
# the test site's lacks the title menu's font. The fonts' licence texts go
# beside the page (licenses/) rather than into the package.
set(ZORVA_PACK_DATA ${ZORVA_PYTHON3} ${CMAKE_SOURCE_DIR}/packaging/web/pack-data.py ${ZORVA_FILE_PACKAGER})
set(ZORVA_PACK_TREES --leave-out "fonts/*.txt")
foreach(file ${ZORVA_INFO_RUN_FILES})
  list(APPEND ZORVA_PACK_TREES --leave-out ${file})
endforeach()
list(APPEND ZORVA_PACK_TREES ${ZORVA_HOST_BUILD}/Info=/zorva/Info ${ZORVA_BOX_DIR}=/zorva/box)
file(GLOB_RECURSE ZORVA_HOST_INFO_FILES CONFIGURE_DEPENDS ${ZORVA_HOST_BUILD}/Info/*)
set(ZORVA_PACK_DEPENDS ${ZORVA_HOST_INFO_FILES} ${ZORVA_BOX_DIR}/DejaVuSans.ttf ${CMAKE_SOURCE_DIR}/packaging/web/pack-data.py)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/data/zorva.data ${CMAKE_BINARY_DIR}/data/zorva.data.js
  COMMAND ${ZORVA_PACK_DATA} ${CMAKE_BINARY_DIR}/data ${ZORVA_PACK_TREES}
  DEPENDS ${ZORVA_PACK_DEPENDS}
  COMMENT "Packing the page's data")
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/data-nofont/zorva.data ${CMAKE_BINARY_DIR}/data-nofont/zorva.data.js
  COMMAND ${ZORVA_PACK_DATA} ${CMAKE_BINARY_DIR}/data-nofont --leave-out fonts/kosmos.otf ${ZORVA_PACK_TREES}
  DEPENDS ${ZORVA_PACK_DEPENDS}
  COMMENT "Packing the page's data without the title font")
add_custom_target(zorva_data DEPENDS ${CMAKE_BINARY_DIR}/data/zorva.data.js)
add_custom_target(zorva_data_nofont DEPENDS ${CMAKE_BINARY_DIR}/data-nofont/zorva.data.js)

# Source paths in the program (__FILE__ in asserts) are relative to the tree.
target_compile_options(zorva_warnings INTERFACE -ffile-prefix-map=${CMAKE_SOURCE_DIR}/=)

# How the program is linked, for the game and for the page benchmarks' bare
# SDL2 page (bench/web, which reads them from the zorva target):
# - ASYNCIFY (ZORVA_WEB_ASYNCIFY, with each program's list of the functions
#   that can wait: zorva_asyncify_only below): the engine's loop, the splash
#   and the message box keep their one shape; each frame awaits the
#   browser's next animation frame (sdl_pacing_web.cpp). Its stack holds the
#   unwound calls: a box opened inside a frame nests deepest.
# - One thread, no exceptions (a page with threads needs cross-origin
#   isolation, which ordinary hosts do not send).
# - The program starts when the page says (the start gesture: sound), and
#   the page hears when it ends (an async ccall of main: INVOKE_RUN=0).
# - The browser's OpenAL, the file system (the page keeps the user's files
#   in IndexedDB itself: pre.js), and what the data package's loader calls.
set(ZORVA_WEB_ASYNCIFY -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536)
set(ZORVA_WEB_LINK_OPTIONS
  -O2
  -sALLOW_MEMORY_GROWTH -sINITIAL_MEMORY=33554432
  -sENVIRONMENT=web -sINVOKE_RUN=0
  -sFORCE_FILESYSTEM
  "-sEXPORTED_RUNTIME_METHODS=FS,ccall,addRunDependency,removeRunDependency,FS_createPath,FS_createDataFile"
  -lopenal -lGL
  --pre-js ${CMAKE_SOURCE_DIR}/packaging/web/pre.js)
set_property(TARGET zorva APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/packaging/web/pre.js)

# zorva_asyncify_only(TARGET SOURCE LIBRARY): links TARGET with ASYNCIFY on
# only the functions that can be on the stack while it waits. They are
# listed (packaging/web/asyncify-only.py) from the same program linked
# without ASYNCIFY and with its function names (TARGET_wait_graph, built
# first): the list follows every change of the code, so a new way to wait
# is instrumented without anyone naming it. Sets ZORVA_ASYNCIFY_LIST_<TARGET>.
find_program(ZORVA_WASM_DIS wasm-dis REQUIRED)
file(GLOB ZORVA_WEB_DEP_ARCHIVES ${ZORVA_WEB_DEPS}/lib/*.a)
function(zorva_asyncify_only target source library)
  set(graph ${target}_wait_graph)
  set(engine_archives "")
  foreach(library ${ZORVA_ENGINE_LIBRARIES})
    list(APPEND engine_archives $<TARGET_FILE:${library}>)
  endforeach()
  set(dir ${CMAKE_BINARY_DIR}/wait-graph-${target})
  add_executable(${graph} EXCLUDE_FROM_ALL ${source})
  target_link_libraries(${graph} PRIVATE ${library} zorva_warnings)
  target_link_options(${graph} PRIVATE ${ZORVA_WEB_LINK_OPTIONS} -sASYNCIFY=0 --profiling-funcs)
  set_target_properties(${graph} PROPERTIES OUTPUT_NAME program RUNTIME_OUTPUT_DIRECTORY ${dir})
  add_custom_command(
    OUTPUT ${dir}/asyncify-only.txt
    COMMAND ${ZORVA_PYTHON3} ${CMAKE_SOURCE_DIR}/packaging/web/asyncify-only.py
            --emcc ${EMSCRIPTEN_ROOT_PATH}/emcc.py --wasm-dis ${ZORVA_WASM_DIS}
            --nm ${CMAKE_NM} --program ${dir}/program.wasm
            --own $<TARGET_OBJECTS:${graph}> ${engine_archives} $<$<TARGET_EXISTS:zorva_game>:$<TARGET_FILE:zorva_game>>
            --library ${ZORVA_WEB_DEP_ARCHIVES} --out ${dir}/asyncify-only.txt
    DEPENDS ${graph} ${CMAKE_SOURCE_DIR}/packaging/web/asyncify-only.py
    COMMENT "Listing the functions of ${target} that can wait")
  add_custom_target(${target}_asyncify_list DEPENDS ${dir}/asyncify-only.txt)
  target_link_options(${target} PRIVATE ${ZORVA_WEB_ASYNCIFY} "-sASYNCIFY_ONLY=@${dir}/asyncify-only.txt")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${dir}/asyncify-only.txt)
  add_dependencies(${target} ${target}_asyncify_list)
  set(ZORVA_ASYNCIFY_LIST_${target} ${dir}/asyncify-only.txt PARENT_SCOPE)
endfunction()

# The game's page also takes touch as a keyboard (packaging/web/touch.js).
set(ZORVA_WEB_TOUCH "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/packaging/web/touch.js")
target_sources(zorva PRIVATE shell/main.cpp)
target_link_options(zorva PRIVATE ${ZORVA_WEB_LINK_OPTIONS} ${ZORVA_WEB_TOUCH} "SHELL:--pre-js ${CMAKE_BINARY_DIR}/data/zorva.data.js")
set_property(TARGET zorva APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/packaging/web/touch.js)
set_property(TARGET zorva APPEND PROPERTY LINK_DEPENDS ${CMAKE_BINARY_DIR}/data/zorva.data.js)
set_target_properties(zorva PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/program)
add_dependencies(zorva zorva_data)
zorva_asyncify_only(zorva shell/main.cpp zorva_game)

# The test site's program: the same objects, with the other package's loader.
add_executable(zorva_nofont EXCLUDE_FROM_ALL shell/main.cpp)
target_link_libraries(zorva_nofont PRIVATE zorva_game zorva_warnings)
target_link_options(zorva_nofont PRIVATE ${ZORVA_WEB_LINK_OPTIONS} ${ZORVA_WEB_TOUCH}
  "SHELL:--pre-js ${CMAKE_BINARY_DIR}/data-nofont/zorva.data.js")
set_property(TARGET zorva_nofont APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/packaging/web/pre.js
  ${CMAKE_SOURCE_DIR}/packaging/web/touch.js
  ${CMAKE_BINARY_DIR}/data-nofont/zorva.data.js)
set_target_properties(zorva_nofont PROPERTIES OUTPUT_NAME zorva RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/program-nofont)
add_dependencies(zorva_nofont zorva_data_nofont)
# The same code as zorva's: the same functions wait.
target_link_options(zorva_nofont PRIVATE ${ZORVA_WEB_ASYNCIFY} "-sASYNCIFY_ONLY=@${ZORVA_ASYNCIFY_LIST_zorva}")
set_property(TARGET zorva_nofont APPEND PROPERTY LINK_DEPENDS ${ZORVA_ASYNCIFY_LIST_zorva})
add_dependencies(zorva_nofont zorva_asyncify_list)

# A site folder: the page, the program, its package, the licences; the
# program and the package named by their content (name-by-content.py).
function(zorva_site target dir program data)
  add_custom_target(${target} ${ARGN}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${dir}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}/licenses
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/web/index.html ${dir}/index.html
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE_DIR:${program}>/zorva.js $<TARGET_FILE_DIR:${program}>/zorva.wasm ${dir}/
    COMMAND ${CMAKE_COMMAND} -DSITE=${dir} -P ${CMAKE_SOURCE_DIR}/packaging/web/stamp-program-size.cmake
    COMMAND ${CMAKE_COMMAND} -E copy ${data}/zorva.data ${dir}/zorva.data
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/LICENSE ${dir}/LICENSE
    COMMAND ${CMAKE_COMMAND} -E copy ${ZORVA_BOX_FONT_LICENSE} ${dir}/licenses/DejaVu.txt
    COMMAND ${CMAKE_COMMAND} -DFROM=${ZORVA_HOST_BUILD}/Info/fonts -DTO=${dir}/licenses
            -P ${CMAKE_SOURCE_DIR}/packaging/web/copy-licenses.cmake
    COMMAND ${ZORVA_PYTHON3} ${CMAKE_SOURCE_DIR}/packaging/web/name-by-content.py ${dir}
    COMMENT "Writing ${dir}")
  add_dependencies(${target} ${program})
endfunction()
zorva_site(zorva_site ${ZORVA_SITE} zorva ${CMAKE_BINARY_DIR}/data ALL)
zorva_site(zorva_site_nofont ${ZORVA_SITE_NOFONT} zorva_nofont ${CMAKE_BINARY_DIR}/data-nofont)

# The zip of the site, its files at the top (where a host looks for
# index.html), packed the same way by every build of a commit.
add_custom_target(zorva_web_zip ALL
  COMMAND ${ZORVA_PYTHON3} ${CMAKE_SOURCE_DIR}/packaging/make-zip.py --contents ${ZORVA_WEB_OUT}/zorva-web.zip
          ${ZORVA_SITE} ${CMAKE_SOURCE_DIR}
  BYPRODUCTS ${ZORVA_WEB_OUT}/zorva-web.zip
  COMMENT "Packing ${ZORVA_WEB_OUT}/zorva-web.zip")
add_dependencies(zorva_web_zip zorva_site)

# web.cmake - the browser edition: the game built with Emscripten into a
# folder of static files: the page (index.html and its scripts, icons and
# manifest), the game (tessarin.js, tessarin.wasm, tessarin.data with the
# page's own instruction file) and the service worker (sw.js) that keeps
# them all for offline play. Included by the top CMakeLists.txt in an
# Emscripten build instead of the terminal build.

# The game's own code is the list both editions share, with the page's
# console and entry in place of the terminal's (both lists in the top
# CMakeLists.txt).
add_compile_options(-Wall -Wextra -Wpedantic -fexceptions)

add_executable(tessarin ${tessarin_game_sources} ${tessarin_web_sources})
target_include_directories(tessarin PRIVATE ${PROJECT_SOURCE_DIR})
set_target_properties(tessarin PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/site)
target_link_options(tessarin PRIVATE
  -fexceptions
  -sASYNCIFY
  -sASYNCIFY_STACK_SIZE=65536
  -sENVIRONMENT=web
  -sEXPORTED_RUNTIME_METHODS=ccall
  -sALLOW_MEMORY_GROWTH=0
  -sINITIAL_MEMORY=16MB
  "--js-library=${PROJECT_SOURCE_DIR}/web/storage.js"
  -sFORCE_FILESYSTEM=1
  "--preload-file=${PROJECT_SOURCE_DIR}/data/tessarin-web.ins@/page/tessarin.ins")
set_property(TARGET tessarin APPEND PROPERTY LINK_DEPENDS
  ${PROJECT_SOURCE_DIR}/data/tessarin-web.ins ${PROJECT_SOURCE_DIR}/web/storage.js)

# The page's own files go beside what the compiler makes.
set(web_page_outputs)
set(web_page_files index.html page.css page.js sound.js font.js fit.js touch.js live.js
  offline.js tessarin.webmanifest icon-192.png icon-512.png icon-maskable-512.png favicon.png)
# The manifest's pictures of the game, for the browser's offer to install
# it: fetched only then, so kept out of the service worker's list.
set(web_install_files screenshot-wide.png screenshot-narrow.png)
foreach(page_file ${web_page_files} ${web_install_files})
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/site/${page_file}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/web/${page_file}
            ${PROJECT_BINARY_DIR}/site/${page_file}
    DEPENDS ${PROJECT_SOURCE_DIR}/web/${page_file})
  list(APPEND web_page_outputs ${PROJECT_BINARY_DIR}/site/${page_file})
endforeach()
add_custom_target(web_page ALL DEPENDS ${web_page_outputs})

# The service worker, last: it lists every file of the site with a hash of
# them all.
set(web_site_files ${web_page_files} tessarin.js tessarin.wasm tessarin.data)
string(REPLACE ";" "," web_site_list "${web_site_files}")
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/site/sw.js
  COMMAND ${CMAKE_COMMAND} -DSITE=${PROJECT_BINARY_DIR}/site
          -DTEMPLATE=${PROJECT_SOURCE_DIR}/web/sw.js -DFILES=${web_site_list}
          -P ${PROJECT_SOURCE_DIR}/web/site_files.cmake
  DEPENDS tessarin ${web_page_outputs} ${PROJECT_SOURCE_DIR}/web/sw.js
          ${PROJECT_SOURCE_DIR}/web/site_files.cmake ${PROJECT_SOURCE_DIR}/data/tessarin-web.ins
          ${PROJECT_SOURCE_DIR}/web/storage.js ${PROJECT_SOURCE_DIR}/web/web_main.cpp
  VERBATIM)
add_custom_target(web_worker ALL DEPENDS ${PROJECT_BINARY_DIR}/site/sw.js)

# A gzipped copy beside every file a browser fetches compressed (not the
# pictures, which are compressed already), made once here rather than by
# the server at each request.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(web_packed_files)
set(web_packed_outputs)
set(web_packed_inputs)
foreach(site_file ${web_site_files} sw.js)
  if(NOT site_file MATCHES "\\.png$")
    list(APPEND web_packed_files ${site_file})
    list(APPEND web_packed_outputs ${PROJECT_BINARY_DIR}/site/${site_file}.gz)
    list(APPEND web_packed_inputs ${PROJECT_BINARY_DIR}/site/${site_file})
  endif()
endforeach()
add_custom_command(OUTPUT ${web_packed_outputs}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/web/compress.py ${PROJECT_BINARY_DIR}/site
          ${web_packed_files}
  DEPENDS tessarin web_worker ${web_packed_inputs} ${PROJECT_SOURCE_DIR}/web/compress.py
  VERBATIM)
add_custom_target(web_packed ALL DEPENDS ${web_packed_outputs})

# The web backend, included by src/CMakeLists.txt when the build is
# configured with emscripten (tools/build-web); the page that links it is
# window/web.cmake's.
# Targets: browsers with WebAssembly. Cannot: build host tools, nor the
# Linux or Windows backends' parts, which this build leaves out.
# Depends on: emscripten's html5.h and runtime; libjpeg built for wasm
# (tools/build-libjpeg web).
add_library(forms_web OBJECT forms/web/web_platform.cpp forms/web/web_window.cpp)
target_link_libraries(forms_web PUBLIC forms_embedded)
target_sources(forms_web INTERFACE $<TARGET_OBJECTS:forms_embedded>)

set(forms_web_dir "${CMAKE_CURRENT_LIST_DIR}")
# forms_web_program(<target> <file>...): links <target>, a program with this
# backend, as the page's script and wasm. The files are the page's, which its
# worker keeps so that it opens offline.
function(forms_web_program target)
  list(JOIN ARGN "\", \"" web_files_js)
  set(loader "${CMAKE_CURRENT_BINARY_DIR}/${target}_loader.js")
  configure_file("${forms_web_dir}/loader.js.in" "${loader}" @ONLY)
  set(canvas_js "${forms_web_dir}/web_canvas.js")
  set_target_properties(${target} PROPERTIES SUFFIX .js)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${loader};${canvas_js}")
  # emscripten's link runs its own scripts under Node, which must find Debian's
  # JS modules (Node from elsewhere does not look there) and read local files
  # without fetch, however the build is started.
  set_property(TARGET ${target} PROPERTY CXX_LINKER_LAUNCHER
    "${CMAKE_COMMAND}" -E env NODE_PATH=/usr/share/nodejs NODE_OPTIONS=--no-experimental-fetch)
  # The runtime stays once main returns: the browser's callbacks drive the
  # form. Modular, so that the script defines the start and its loader (the
  # worker too, in the same file) decides whether to run it. No file system:
  # stderr goes to the console. Memory grows at high densities.
  target_link_options(${target} PRIVATE
    $<$<NOT:$<CONFIG:Debug>>:-Oz> -sENVIRONMENT=web -sMODULARIZE=1 -sEXPORT_NAME=FormsModule -sFILESYSTEM=0
    -sALLOW_MEMORY_GROWTH=1 "SHELL:--js-library \"${canvas_js}\"" "SHELL:--extern-post-js \"${loader}\"")
endfunction()

# The web page, included by src/CMakeLists.txt when the build is configured
# with emscripten (tools/build-web): window/main.cpp, the game, the forms
# layer and the web backend as one script and one wasm, and the page's other
# files beside them in site/, which is all that is served.
# Targets: browsers with WebAssembly (forms/web/web.cmake). Cannot: build
# host tools: the icon cutter comes from a host build (SMAYLOKHOD_WEB_ICO2PNG).
include("${PROJECT_SOURCE_DIR}/packaging/settings.cmake")
if(NOT SMAYLOKHOD_WEB_ICO2PNG)
  message(FATAL_ERROR "the web build needs the host's ico2png: build it with tools/build-web")
endif()

set(site "${CMAKE_BINARY_DIR}/site")
set(page_src "${PROJECT_SOURCE_DIR}/assets/web")
set(web_files "index.html" "${PROJECT_NAME}.js" "${PROJECT_NAME}.wasm" "manifest.webmanifest")
foreach(size IN LISTS SMAYLOKHOD_ICON_SIZES)
  list(APPEND web_files "icons/${size}x${size}.png")
endforeach()

smaylokhod_program(smaylokhod SOURCES window/main.cpp LIBRARIES game game_resources forms_web)
forms_web_program(smaylokhod ${web_files})
set_target_properties(smaylokhod PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${site}")

foreach(file index.html manifest.webmanifest)
  configure_file("${page_src}/${file}" "${site}/${file}" COPYONLY)
endforeach()
set(icon_pngs)
foreach(size IN LISTS SMAYLOKHOD_ICON_SIZES)
  list(APPEND icon_pngs "${site}/icons/${size}x${size}.png")
endforeach()
add_custom_command(OUTPUT ${icon_pngs}
  COMMAND ${CMAKE_COMMAND} -E make_directory "${site}/icons"
  COMMAND "${SMAYLOKHOD_WEB_ICO2PNG}" "${SMAYLOKHOD_ASSETS_DIR}/smaylokhod.ico" "${site}/icons"
          ${SMAYLOKHOD_ICON_SIZES}
  DEPENDS "${SMAYLOKHOD_ASSETS_DIR}/smaylokhod.ico"
  COMMENT "Cutting the page's icons" VERBATIM)
add_custom_target(smaylokhod_web_icons ALL DEPENDS ${icon_pngs})

# The archive of the page, tools/package web's: site/ as it is served, and
# the notices of what the wasm carries (libjpeg-turbo's source, as
# tools/build-libjpeg installs its notices beside the library, and Debian's
# emscripten package). The same sources give the same bytes: sorted entries,
# one time (SOURCE_DATE_EPOCH), no owner, no gzip name or time.
set(web_top "${PROJECT_NAME}-${PROJECT_VERSION}-web")
set(web_stage "${CMAKE_BINARY_DIR}/archive/${web_top}")
set(jpeg_notices "${JPEG_INCLUDE_DIR}/../share/doc/libjpeg-turbo")
configure_file("${PROJECT_SOURCE_DIR}/packaging/README-web.txt.in" "${web_stage}/README.txt" @ONLY)
configure_file("${PROJECT_SOURCE_DIR}/LICENSE" "${web_stage}/LICENSE.txt" COPYONLY)
foreach(notice "${jpeg_notices}/LICENSE.md=libjpeg-turbo.txt" "${jpeg_notices}/README.ijg=libjpeg-turbo-README.ijg.txt"
               "/usr/share/doc/emscripten/copyright=emscripten.txt")
  string(REPLACE "=" ";" notice "${notice}")
  list(GET notice 0 from)
  list(GET notice 1 to)
  if(NOT EXISTS "${from}")
    message(FATAL_ERROR "${from} is missing: the web archive carries it (tools/build-web)")
  endif()
  configure_file("${from}" "${web_stage}/LICENSES/${to}" COPYONLY)
endforeach()
set(web_archive "${CMAKE_BINARY_DIR}/${web_top}.tar.gz")
add_custom_target(smaylokhod_web_archive
  COMMAND ${CMAKE_COMMAND} -E rm -rf "${web_stage}/site"
  COMMAND ${CMAKE_COMMAND} -E copy_directory "${site}" "${web_stage}/site"
  COMMAND sh -c "tar --sort=name --mtime=@$0 --owner=0 --group=0 --numeric-owner --mode=u=rwX,go=rX -cf - \"$1\" | gzip -9n > \"$2\""
          "${SMAYLOKHOD_SOURCE_DATE_EPOCH}" "${web_top}" "${web_archive}"
  WORKING_DIRECTORY "${CMAKE_BINARY_DIR}/archive"
  DEPENDS smaylokhod smaylokhod_web_icons
  COMMENT "Packing ${web_top}.tar.gz" VERBATIM)

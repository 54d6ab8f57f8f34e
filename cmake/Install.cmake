# Install rules and packages. On Linux: the game with its desktop entry, theme
# icons, AppStream metadata, manual page and copyright, and a .deb through
# CPack. For Windows: a zip of the exe, a README, the license and the notices
# of what the exe links in (target smaylokhod_zip). Both come out the same
# from the same sources.
# Destinations are relative, so `cmake --install --prefix` and DESTDIR work.
set(pkg_src "${PROJECT_SOURCE_DIR}/packaging")
set(pkg_out "${PROJECT_BINARY_DIR}/packaging")

set(CPACK_PACKAGE_NAME smaylokhod)
set(CPACK_PACKAGE_VENDOR "The Smaylokhod developers")
# Debian's synopsis form: no leading article, no full stop.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "smiling face to move around a window with the arrow keys")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/")
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(WIN32)
  # Unpacked anywhere and run from there: everything sits beside the exe,
  # with the notices of what the exe links in (libjpeg-turbo, the mingw-w64
  # runtime, GCC's libgcc and libstdc++) in LICENSES/. Those are taken from
  # where the build gets that code: libjpeg-turbo's source, as
  # tools/build-libjpeg installs its notices beside the library, and
  # the Debian packages of the cross compiler.
  set(jpeg_notices "${JPEG_INCLUDE_DIR}/../share/doc/libjpeg-turbo")
  set(notices
    "${jpeg_notices}/LICENSE.md" libjpeg-turbo.txt
    "${jpeg_notices}/README.ijg" libjpeg-turbo-README.ijg.txt
    /usr/share/doc/mingw-w64-i686-dev/copyright mingw-w64-runtime.txt
    /usr/share/doc/gcc-mingw-w64-base/copyright gcc-runtime.txt)
  configure_file("${pkg_src}/README-windows.txt.in" "${pkg_out}/README.txt" @ONLY NEWLINE_STYLE CRLF)
  configure_file("${PROJECT_SOURCE_DIR}/LICENSE" "${pkg_out}/LICENSE.txt" @ONLY NEWLINE_STYLE CRLF)
  install(TARGETS smaylokhod RUNTIME DESTINATION .)
  install(FILES "${pkg_out}/README.txt" "${pkg_out}/LICENSE.txt" DESTINATION .)
  set(zip_files LICENSE.txt README.txt smaylokhod.exe)
  # Each notice as it is, with Windows line ends as README.txt has them.
  while(notices)
    list(POP_FRONT notices from to)
    if(NOT EXISTS "${from}")
      message(FATAL_ERROR "${from} is missing: the zip carries it (tools/build-windows "
                          "builds libjpeg with its notices; tools/install-deps windows)")
    endif()
    file(READ "${from}" text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE "${pkg_out}/LICENSES/${to}" "${text}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${from}")
    install(FILES "${pkg_out}/LICENSES/${to}" DESTINATION LICENSES)
    list(APPEND zip_files "LICENSES/${to}")
  endwhile()
  list(SORT zip_files)
  # The zip is packed here rather than by CPack, which adds files in the order
  # the file system lists them. Info-ZIP, with the entries in sorted order,
  # no folder entries (-D) and no Unix extra fields (-X: those carry the
  # builder's uid and gid); every file's time set to SOURCE_DATE_EPOCH first,
  # and the DOS times, which are local times, taken in UTC.
  find_program(SMAYLOKHOD_ZIP zip)
  if(NOT SMAYLOKHOD_ZIP)
    message(FATAL_ERROR "the Windows zip needs Info-ZIP: apt-get install zip (tools/install-deps windows)")
  endif()
  set(zip_top "smaylokhod-${PROJECT_VERSION}-win32")
  set(zip_stage "${pkg_out}/zip")
  file(MAKE_DIRECTORY "${zip_stage}")
  list(TRANSFORM zip_files PREPEND "${zip_top}/" OUTPUT_VARIABLE zip_entries)
  add_custom_target(smaylokhod_zip
    COMMAND ${CMAKE_COMMAND} -E rm -rf "${zip_top}" "${PROJECT_BINARY_DIR}/${zip_top}.zip"
    COMMAND ${CMAKE_COMMAND} --install "${PROJECT_BINARY_DIR}" --prefix "${zip_stage}/${zip_top}"
    COMMAND touch -d "@${SMAYLOKHOD_SOURCE_DATE_EPOCH}" -- ${zip_entries}
    COMMAND ${CMAKE_COMMAND} -E env TZ=UTC "${SMAYLOKHOD_ZIP}" -q -X -D -9
            "${PROJECT_BINARY_DIR}/${zip_top}.zip" ${zip_entries}
    WORKING_DIRECTORY "${zip_stage}"
    DEPENDS smaylokhod
    COMMENT "Packing ${zip_top}.zip" VERBATIM)
  return()
endif()

# cpack runs later, as a process of its own, and stamps every archive entry
# with SOURCE_DATE_EPOCH from its environment: it gets the time chosen here
# unless its caller sets one.
set(CPACK_PROJECT_CONFIG_FILE "${pkg_out}/source-date-epoch.cmake")
# It also stops with one plain message where Debian's packaging tools are missing.
file(CONFIGURE OUTPUT "${CPACK_PROJECT_CONFIG_FILE}" CONTENT [[
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} @SMAYLOKHOD_SOURCE_DATE_EPOCH@)
endif()
if(CPACK_GENERATOR STREQUAL "DEB")
  include([==[@SMAYLOKHOD_CMAKE_DIR@/PackageTools.cmake]==])
endif()
]] @ONLY)

include("${pkg_src}/settings.cmake")
set(app_id "${SMAYLOKHOD_APP_ID}")

# First of all, the install builds what it takes from the build tree and is
# not there yet (the script is written at the end, once the list is known).
set(built_list "${pkg_out}/built-files.cmake")
install(CODE "include([==[${built_list}]==])")

install(TARGETS smaylokhod RUNTIME DESTINATION "${SMAYLOKHOD_INSTALL_GAMESDIR}")
install(FILES "${PROJECT_SOURCE_DIR}/assets/${app_id}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${pkg_src}/${app_id}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES "${pkg_src}/copyright" DESTINATION "${CMAKE_INSTALL_DOCDIR}")

# The theme icons, cut out of the application icon that the program carries.
# The artwork generator's PNG writer serves the host tools here too.
add_library(smaylokhod_png_out OBJECT "${PROJECT_SOURCE_DIR}/tools/facegen/png_out.cpp")
target_include_directories(smaylokhod_png_out PUBLIC "${PROJECT_SOURCE_DIR}/tools")
target_link_libraries(smaylokhod_png_out PUBLIC PNG::PNG)
add_executable(ico2png "${PROJECT_SOURCE_DIR}/tools/ico2png.cpp")
target_link_libraries(ico2png PRIVATE ico_reader smaylokhod_png_out)
set(ico "${SMAYLOKHOD_ASSETS_DIR}/smaylokhod.ico")
set(icon_pngs)
foreach(size IN LISTS SMAYLOKHOD_ICON_SIZES)
  list(APPEND icon_pngs "${pkg_out}/icons/${size}x${size}.png")
  install(FILES "${pkg_out}/icons/${size}x${size}.png" RENAME "${app_id}.png"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()
add_custom_command(OUTPUT ${icon_pngs}
  COMMAND ${CMAKE_COMMAND} -E make_directory "${pkg_out}/icons"
  COMMAND ico2png "${ico}" "${pkg_out}/icons" ${SMAYLOKHOD_ICON_SIZES}
  DEPENDS ico2png "${ico}"
  COMMENT "Writing the theme icons" VERBATIM)
add_custom_target(smaylokhod_icons ALL DEPENDS ${icon_pngs})

# The screenshot the AppStream metadata shows is the repository's
# packaging/screenshots/main.png, which software centres fetch by its URL:
# no package carries it. This takes it anew of the built game, under Xvfb,
# for the package test that compares the two (and to replace the file when
# the game's looks change).
if(SMAYLOKHOD_SCREENSHOT)
  if(NOT TARGET xtest_support)
    add_subdirectory("${PROJECT_SOURCE_DIR}/tests/support" "${PROJECT_BINARY_DIR}/tests/support")
  endif()
  add_executable(screenshot "${PROJECT_SOURCE_DIR}/tools/screenshot.cpp")
  target_link_libraries(screenshot PRIVATE xtest_support smaylokhod_png_out)
  set(shot "${pkg_out}/screenshots/main.png")
  add_custom_command(OUTPUT "${shot}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${pkg_out}/screenshots"
    COMMAND screenshot "$<TARGET_FILE:smaylokhod>" "${shot}"
    DEPENDS screenshot smaylokhod
    COMMENT "Taking the screenshot under Xvfb" VERBATIM)
  add_custom_target(smaylokhod_screenshot ALL DEPENDS "${shot}")
endif()

# Debian wants these compressed with gzip -9n: no name, no time stamp, so the
# package is the same whenever it is built.
find_program(SMAYLOKHOD_GZIP gzip REQUIRED)
configure_file("${pkg_src}/smaylokhod.6.in" "${pkg_out}/smaylokhod.6" @ONLY)
configure_file("${pkg_src}/changelog.Debian" "${pkg_out}/changelog.Debian" COPYONLY)
add_custom_command(OUTPUT "${pkg_out}/smaylokhod.6.gz" "${pkg_out}/changelog.Debian.gz"
  COMMAND "${SMAYLOKHOD_GZIP}" -9nkf "${pkg_out}/smaylokhod.6" "${pkg_out}/changelog.Debian"
  DEPENDS "${pkg_out}/smaylokhod.6" "${pkg_out}/changelog.Debian"
  COMMENT "Compressing the manual page and the Debian changelog" VERBATIM)
add_custom_target(smaylokhod_docs ALL DEPENDS "${pkg_out}/smaylokhod.6.gz" "${pkg_out}/changelog.Debian.gz")
install(FILES "${pkg_out}/smaylokhod.6.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
# Only the .deb carries Debian's changelog.
install(FILES "${pkg_out}/changelog.Debian.gz" DESTINATION "${CMAKE_INSTALL_DOCDIR}"
        COMPONENT debian EXCLUDE_FROM_ALL)

# Everything the install takes from the build tree: tools/play builds it, and
# so does the install where some of it is missing.
set(built_targets smaylokhod smaylokhod_icons smaylokhod_docs)
set(built_files "$<TARGET_FILE:smaylokhod>" ${icon_pngs} "${pkg_out}/smaylokhod.6.gz" "${pkg_out}/changelog.Debian.gz")
add_custom_target(smaylokhod_install_files)
add_dependencies(smaylokhod_install_files ${built_targets})
file(GENERATE OUTPUT "${built_list}" CONTENT "set(SMAYLOKHOD_BUILD_DIR [==[${PROJECT_BINARY_DIR}]==])
set(SMAYLOKHOD_BUILT [==[${built_files}]==])
set(SMAYLOKHOD_BUILT_TARGET smaylokhod_install_files)
include([==[${SMAYLOKHOD_CMAKE_DIR}/BuildMissing.cmake]==])
")

# The .deb: one package of the default component and the Debian one.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Unspecified debian)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
# Lines under 80 columns, as Debian's description field wants them.
set(CPACK_PACKAGE_DESCRIPTION "A white window with a smiling face in it. Each press of an arrow key
moves the face four pixels in that direction. There are no walls: the face
may leave the window and come back. Close the window to end the game.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Smaylokhod developers <smaylokhod@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, each only by the backend that uses it, so shlibdeps
# cannot see them; each is a small library, and with these alone the game
# runs on X11 and on Wayland. libdecor's plugin, which draws the title bar
# where the compositor draws none, pulls in cairo, pango and dbus: it is
# recommended, as libdecor itself has it, and without it the window simply
# has no title bar there.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6 (>= 2:1.7), libwayland-client0 (>= 1.20), libwayland-cursor0 (>= 1.20), \
libxkbcommon0 (>= 0.5), libdecor-0-0 (>= 0.1)")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libdecor-0-plugin-1-cairo | libdecor-0-plugin-1")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://github.com/smaylokhod/smaylokhod")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# Installed-Size as dpkg counts it, not as the staging file system does.
set(CPACK_POST_BUILD_SCRIPTS "${SMAYLOKHOD_CMAKE_DIR}/DebInstalledSize.cmake")
include(CPack)

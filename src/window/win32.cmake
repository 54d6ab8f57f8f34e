# The 32-bit Windows program, included by src/CMakeLists.txt when the build
# is configured with cmake/mingw-i686.cmake: window/main.cpp, the game, the
# forms layer and the Win32 backend, with its resources made by windres.
# Targets: i686-w64-mingw32 (tools/build-windows).
# Depends on: libjpeg built for the target (tools/build-libjpeg win32).
enable_language(RC)

set(smaylokhod_ico "${SMAYLOKHOD_ASSETS_DIR}/smaylokhod.ico")
set(smaylokhod_manifest "${PROJECT_SOURCE_DIR}/assets/smaylokhod.manifest")
set(smaylokhod_rc "${CMAKE_CURRENT_BINARY_DIR}/smaylokhod.rc")
configure_file("${CMAKE_CURRENT_LIST_DIR}/smaylokhod.rc.in" "${smaylokhod_rc}" @ONLY)
# windres reads these files itself; CMake does not scan .rc files for them.
set_source_files_properties("${smaylokhod_rc}" PROPERTIES
  OBJECT_DEPENDS "${smaylokhod_ico};${smaylokhod_manifest};${form5_desc}")

# WIN32: the GUI subsystem, which mingw's g++ links with -mwindows.
smaylokhod_program(smaylokhod WIN32 SOURCES window/main.cpp "${smaylokhod_rc}" LIBRARIES game forms_win32)
set_target_properties(smaylokhod PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
target_link_options(smaylokhod PRIVATE $<$<CONFIG:Release>:-s>)  # a shipped exe needs no symbols
# Terminal-server aware: the program touches no file or registry key that a
# terminal server would have to redirect for it.
target_link_options(smaylokhod PRIVATE -Wl,--tsaware)
# No build time in the PE header (nor, through it, in the checksum): the same
# sources give the same exe.
target_link_options(smaylokhod PRIVATE -Wl,--no-insert-timestamp)
# The lowest Windows in the PE header, 6.1 (Windows 7), as the backend's
# _WIN32_WINNT (src/forms/win32/win32.cmake) says.
target_link_options(smaylokhod PRIVATE -Wl,--major-os-version,6,--minor-os-version,1
                    -Wl,--major-subsystem-version,6,--minor-subsystem-version,1)

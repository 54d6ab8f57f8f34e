# The Wayland backend: forms_wayland, an object library. The protocol code is
# written by wayland-scanner at build time from the XML that libwayland-dev
# and wayland-protocols install. The program links none of the Wayland
# libraries: wl_api.cpp loads them when a Wayland session is there.
find_package(PkgConfig REQUIRED)
pkg_check_modules(WAYLAND REQUIRED wayland-client>=1.20 wayland-cursor wayland-protocols xkbcommon libdecor-0)
pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
pkg_get_variable(WAYLAND_SCANNER wayland-scanner wayland_scanner)
pkg_get_variable(WAYLAND_CORE_DIR wayland-scanner pkgdatadir)
if(NOT WAYLAND_SCANNER)
  find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)
endif()

set(wl_gen "${CMAKE_CURRENT_BINARY_DIR}/wayland-protocols")
set(wl_protocol_code)
foreach(xml "${WAYLAND_CORE_DIR}/wayland.xml"
            "${WAYLAND_PROTOCOLS_DIR}/stable/xdg-shell/xdg-shell.xml"
            "${WAYLAND_PROTOCOLS_DIR}/unstable/xdg-decoration/xdg-decoration-unstable-v1.xml"
            "${WAYLAND_PROTOCOLS_DIR}/stable/viewporter/viewporter.xml"
            "${WAYLAND_PROTOCOLS_DIR}/staging/fractional-scale/fractional-scale-v1.xml")
  get_filename_component(name "${xml}" NAME_WE)
  # -c: the headers include wayland-client-core.h only, which declares the
  # functions without pulling in the system's copy of the core protocol.
  add_custom_command(
    OUTPUT "${wl_gen}/${name}-client-protocol.h" "${wl_gen}/${name}-protocol.c"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${wl_gen}"
    COMMAND "${WAYLAND_SCANNER}" -c client-header "${xml}" "${wl_gen}/${name}-client-protocol.h"
    COMMAND "${WAYLAND_SCANNER}" private-code "${xml}" "${wl_gen}/${name}-protocol.c"
    DEPENDS "${xml}" COMMENT "Generating the ${name} protocol code" VERBATIM)
  list(APPEND wl_protocol_code "${wl_gen}/${name}-protocol.c" "${wl_gen}/${name}-client-protocol.h")
endforeach()
# The generated code is the scanner's, not ours to warn about.
set_source_files_properties(${wl_protocol_code} PROPERTIES COMPILE_OPTIONS "-w")

add_library(forms_wayland OBJECT
  forms/wayland/wl_api.cpp
  forms/wayland/wayland_platform.cpp
  forms/wayland/wayland_keyboard.cpp
  forms/wayland/wayland_pointer.cpp
  forms/wayland/wayland_window.cpp
  forms/wayland/wayland_buffers.cpp
  forms/wayland/wayland_scale.cpp
  ${wl_protocol_code})
target_include_directories(forms_wayland PRIVATE "${wl_gen}" ${WAYLAND_INCLUDE_DIRS})
target_link_libraries(forms_wayland PUBLIC forms_linux ${CMAKE_DL_LIBS})

# The Wayland backend: forms_wayland, an object library. The protocol code is
# written by wayland-scanner at build time from the XML that libwayland-dev
# and wayland-protocols install. The program links none of the Wayland
# libraries: wl_api.cpp loads them when a Wayland session is there.
find_package(PkgConfig REQUIRED)
pkg_check_modules(WAYLAND REQUIRED wayland-client>=1.20 wayland-cursor wayland-protocols xkbcommon libdecor-0)
include("${SMAYLOKHOD_CMAKE_DIR}/WaylandScanner.cmake")
set(wl_gen "${CMAKE_CURRENT_BINARY_DIR}/wayland-protocols")
smaylokhod_wayland_protocols(wl_protocol_code "${wl_gen}" client-core
  "${SMAYLOKHOD_WAYLAND_CORE_DIR}/wayland.xml"
  "${SMAYLOKHOD_WAYLAND_PROTOCOLS_DIR}/stable/xdg-shell/xdg-shell.xml"
  "${SMAYLOKHOD_WAYLAND_PROTOCOLS_DIR}/unstable/xdg-decoration/xdg-decoration-unstable-v1.xml"
  "${SMAYLOKHOD_WAYLAND_PROTOCOLS_DIR}/stable/viewporter/viewporter.xml"
  "${SMAYLOKHOD_WAYLAND_PROTOCOLS_DIR}/staging/fractional-scale/fractional-scale-v1.xml"
  "${SMAYLOKHOD_WAYLAND_PROTOCOLS_DIR}/unstable/xdg-output/xdg-output-unstable-v1.xml")

add_library(forms_wayland OBJECT
  forms/wayland/wl_api.cpp
  forms/wayland/wayland_platform.cpp
  forms/wayland/wayland_seat.cpp
  forms/wayland/wayland_keyboard.cpp
  forms/wayland/keymap_bounds.cpp
  forms/wayland/wayland_pointer.cpp
  forms/wayland/cursor_theme.cpp
  forms/wayland/wayland_window.cpp
  forms/wayland/wayland_buffers.cpp
  forms/wayland/wayland_scale.cpp
  forms/wayland/wayland_frame.cpp
  forms/wayland/key_repeat.cpp
  ${wl_protocol_code})
target_include_directories(forms_wayland PRIVATE "${wl_gen}" ${WAYLAND_INCLUDE_DIRS})
target_link_libraries(forms_wayland PUBLIC forms_xkeys forms_start ${CMAKE_DL_LIBS})

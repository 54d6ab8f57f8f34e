# Protocol code from wayland-scanner, written at build time from the XML that
# libwayland-dev and wayland-protocols install; for the Wayland backend, the
# Wayland floor and the tests' fake compositor.
#
# smaylokhod_wayland_protocols(<var> <dir> <side> <xml>...): the code of each
# protocol into <dir>; <side> is `client`, `client-core` (client headers that
# include wayland-client-core.h only, so that the system's copy of the core
# protocol is not pulled in) or `server`. <var> gets the files to compile,
# marked to give no warnings: the code is the scanner's, not ours.
# SMAYLOKHOD_WAYLAND_PROTOCOLS_DIR and SMAYLOKHOD_WAYLAND_CORE_DIR name where
# the protocols' and the core protocol's XML are.
find_package(PkgConfig REQUIRED)
pkg_get_variable(SMAYLOKHOD_WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
pkg_get_variable(SMAYLOKHOD_WAYLAND_CORE_DIR wayland-scanner pkgdatadir)
pkg_get_variable(SMAYLOKHOD_WAYLAND_SCANNER wayland-scanner wayland_scanner)
if(NOT SMAYLOKHOD_WAYLAND_SCANNER)
  find_program(SMAYLOKHOD_WAYLAND_SCANNER wayland-scanner REQUIRED)
endif()
if(NOT SMAYLOKHOD_WAYLAND_PROTOCOLS_DIR)
  message(FATAL_ERROR "wayland-protocols is missing (tools/install-deps build)")
endif()

function(smaylokhod_wayland_protocols var dir side)
  if(side STREQUAL "server")
    set(header server-header)
    set(suffix server-protocol.h)
  elseif(side STREQUAL "client-core")
    set(header -c client-header)
    set(suffix client-protocol.h)
  else()
    set(header client-header)
    set(suffix client-protocol.h)
  endif()
  set(code)
  foreach(xml IN LISTS ARGN)
    get_filename_component(name "${xml}" NAME_WE)
    add_custom_command(
      OUTPUT "${dir}/${name}-${suffix}" "${dir}/${name}-protocol.c"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${dir}"
      COMMAND "${SMAYLOKHOD_WAYLAND_SCANNER}" ${header} "${xml}" "${dir}/${name}-${suffix}"
      COMMAND "${SMAYLOKHOD_WAYLAND_SCANNER}" private-code "${xml}" "${dir}/${name}-protocol.c"
      DEPENDS "${xml}" COMMENT "Generating the ${name} ${side} code" VERBATIM)
    list(APPEND code "${dir}/${name}-protocol.c" "${dir}/${name}-${suffix}")
  endforeach()
  set_source_files_properties(${code} PROPERTIES COMPILE_OPTIONS "-w")
  set(${var} ${code} PARENT_SCOPE)
endfunction()

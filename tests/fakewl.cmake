# A fake Wayland compositor of the tests' own (tests/fakewl/), on
# libwayland-server, that a test drives line by line and that misbehaves on
# request; and the end-to-end tests of the Wayland client against it.
find_package(PkgConfig REQUIRED)
pkg_check_modules(FAKEWL REQUIRED wayland-server>=1.20 wayland-protocols xkbcommon)
pkg_get_variable(FAKEWL_PROTOCOLS_DIR wayland-protocols pkgdatadir)
pkg_get_variable(FAKEWL_SCANNER wayland-scanner wayland_scanner)
if(NOT FAKEWL_SCANNER)
  find_program(FAKEWL_SCANNER wayland-scanner REQUIRED)
endif()

set(fakewl_gen "${CMAKE_CURRENT_BINARY_DIR}/fakewl-protocols")
set(fakewl_protocol_code)
foreach(xml "${FAKEWL_PROTOCOLS_DIR}/stable/xdg-shell/xdg-shell.xml"
            "${FAKEWL_PROTOCOLS_DIR}/unstable/xdg-decoration/xdg-decoration-unstable-v1.xml"
            "${FAKEWL_PROTOCOLS_DIR}/stable/viewporter/viewporter.xml"
            "${FAKEWL_PROTOCOLS_DIR}/staging/fractional-scale/fractional-scale-v1.xml")
  get_filename_component(name "${xml}" NAME_WE)
  add_custom_command(
    OUTPUT "${fakewl_gen}/${name}-server-protocol.h" "${fakewl_gen}/${name}-protocol.c"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${fakewl_gen}"
    COMMAND "${FAKEWL_SCANNER}" server-header "${xml}" "${fakewl_gen}/${name}-server-protocol.h"
    COMMAND "${FAKEWL_SCANNER}" private-code "${xml}" "${fakewl_gen}/${name}-protocol.c"
    DEPENDS "${xml}" COMMENT "Generating the ${name} server code" VERBATIM)
  list(APPEND fakewl_protocol_code "${fakewl_gen}/${name}-protocol.c" "${fakewl_gen}/${name}-server-protocol.h")
endforeach()
set_source_files_properties(${fakewl_protocol_code} PROPERTIES COMPILE_OPTIONS "-w")

add_executable(fakewl fakewl/main.cpp fakewl/protocol.cpp fakewl/shell.cpp fakewl/seat.cpp fakewl/scale.cpp
  ${fakewl_protocol_code})
target_include_directories(fakewl PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}" "${fakewl_gen}" ${FAKEWL_INCLUDE_DIRS})
target_link_libraries(fakewl PRIVATE ${FAKEWL_LIBRARIES})
target_compile_features(fakewl PRIVATE cxx_std_20)

# The display-free part of tests/support only: this program links no Xlib.
add_executable(fake_wayland_tests fakewl/driver.cpp e2e/fake_wayland_test.cpp e2e/fake_desktop_test.cpp)
target_include_directories(fake_wayland_tests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
target_link_libraries(fake_wayland_tests PRIVATE test_process test_frames GTest::gtest_main)
target_compile_definitions(fake_wayland_tests PRIVATE
  SMAYLOKHOD_BINARY="$<TARGET_FILE:smaylokhod>"
  FAKEWL_BINARY="$<TARGET_FILE:fakewl>")
add_dependencies(fake_wayland_tests smaylokhod fakewl)
gtest_discover_tests(fake_wayland_tests DISCOVERY_MODE PRE_TEST PROPERTIES LABELS wayland TIMEOUT 120)

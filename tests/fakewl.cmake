# A fake Wayland compositor of the tests' own (tests/fakewl/), on
# libwayland-server, that a test drives line by line and that misbehaves on
# request; and the end-to-end tests of the Wayland client against it.
find_package(PkgConfig REQUIRED)
pkg_check_modules(FAKEWL REQUIRED wayland-server>=1.20 wayland-protocols xkbcommon)
include("${SMAYLOKHOD_CMAKE_DIR}/WaylandScanner.cmake")
set(fakewl_gen "${CMAKE_CURRENT_BINARY_DIR}/fakewl-protocols")
smaylokhod_wayland_protocols(fakewl_protocol_code "${fakewl_gen}" server
  "${SMAYLOKHOD_WAYLAND_PROTOCOLS_DIR}/stable/xdg-shell/xdg-shell.xml"
  "${SMAYLOKHOD_WAYLAND_PROTOCOLS_DIR}/unstable/xdg-decoration/xdg-decoration-unstable-v1.xml"
  "${SMAYLOKHOD_WAYLAND_PROTOCOLS_DIR}/stable/viewporter/viewporter.xml"
  "${SMAYLOKHOD_WAYLAND_PROTOCOLS_DIR}/staging/fractional-scale/fractional-scale-v1.xml"
  "${SMAYLOKHOD_WAYLAND_PROTOCOLS_DIR}/unstable/xdg-output/xdg-output-unstable-v1.xml")

add_executable(fakewl fakewl/main.cpp fakewl/protocol.cpp fakewl/shell.cpp fakewl/seat.cpp fakewl/scale.cpp
  ${fakewl_protocol_code})
target_include_directories(fakewl PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}" "${fakewl_gen}" ${FAKEWL_INCLUDE_DIRS})
target_link_libraries(fakewl PRIVATE test_keymap ${FAKEWL_LIBRARIES})
target_compile_features(fakewl PRIVATE cxx_std_20)

# The display-free part of tests/support only: this program links no Xlib.
add_executable(fake_wayland_tests fakewl/driver.cpp e2e/fake_wayland_test.cpp e2e/fake_desktop_test.cpp
  e2e/fake_frame_test.cpp e2e/fake_keyboard_test.cpp e2e/fake_hostile_test.cpp e2e/environment_test.cpp)
target_include_directories(fake_wayland_tests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
target_link_libraries(fake_wayland_tests PRIVATE test_process test_frames GTest::gtest_main)
target_compile_definitions(fake_wayland_tests PRIVATE
  SMAYLOKHOD_BINARY="$<TARGET_FILE:smaylokhod>"
  FRAME_FORM_BINARY="$<TARGET_FILE:frame_form>"
  FAKEWL_BINARY="$<TARGET_FILE:fakewl>")
add_dependencies(fake_wayland_tests smaylokhod frame_form fakewl)
gtest_discover_tests(fake_wayland_tests DISCOVERY_MODE PRE_TEST PROPERTIES LABELS wayland TIMEOUT 120)

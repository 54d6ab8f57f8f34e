# End-to-end tests of the native Wayland client: the real binary under the
# tests' own headless sway.
add_executable(wayland_tests e2e/wlharness.cpp e2e/wayland_test.cpp)
# The display-free part of tests/support only: this program links no Xlib.
target_link_libraries(wayland_tests PRIVATE test_process test_frames PNG::PNG GTest::gtest_main)
target_compile_definitions(wayland_tests PRIVATE
  SMAYLOKHOD_BINARY="$<TARGET_FILE:smaylokhod>")
add_dependencies(wayland_tests smaylokhod)
gtest_discover_tests(wayland_tests DISCOVERY_MODE PRE_TEST PROPERTIES LABELS wayland TIMEOUT 120)

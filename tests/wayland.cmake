# End-to-end tests of the native Wayland client: the real binary under the
# tests' own headless sway and weston, and compositors windowed in an Xvfb.
add_executable(wayland_tests e2e/wlharness.cpp e2e/wayland_test.cpp)
# The display-free part of tests/support only: this program links no Xlib.
target_link_libraries(wayland_tests PRIVATE test_process test_frames PNG::PNG GTest::gtest_main)
target_compile_definitions(wayland_tests PRIVATE
  SMAYLOKHOD_BINARY="$<TARGET_FILE:smaylokhod>")
add_dependencies(wayland_tests smaylokhod)
gtest_discover_tests(wayland_tests DISCOVERY_MODE PRE_TEST PROPERTIES LABELS wayland TIMEOUT 120)

# The same client under compositors windowed in the tests' own Xvfb (KWin,
# weston's X11 backend): the pixels they show read back as an X window's.
add_executable(nested_wayland_tests e2e/nested_test.cpp)
target_link_libraries(nested_wayland_tests PRIVATE xtest_support test_frames GTest::gtest_main)
target_compile_definitions(nested_wayland_tests PRIVATE SMAYLOKHOD_BINARY="$<TARGET_FILE:smaylokhod>")
add_dependencies(nested_wayland_tests smaylokhod)
gtest_discover_tests(nested_wayland_tests DISCOVERY_MODE PRE_TEST PROPERTIES LABELS wayland TIMEOUT 180)

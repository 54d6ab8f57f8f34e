# End-to-end tests of the native Wayland client: the real binary under the
# tests' own headless sway.
add_executable(wayland_tests e2e/wlharness.cpp e2e/wayland_test.cpp)
target_link_libraries(wayland_tests PRIVATE forms PNG::PNG GTest::gtest_main)
target_compile_definitions(wayland_tests PRIVATE
  SMAYLOKHOD_BINARY="$<TARGET_FILE:smaylokhod>"
  SMAYLOKHOD_ASSETS_DIR="${SMAYLOKHOD_ASSETS_DIR}/"
  SMAYLOKHOD_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data/")
add_dependencies(wayland_tests smaylokhod)
gtest_discover_tests(wayland_tests DISCOVERY_MODE PRE_TEST PROPERTIES LABELS wayland TIMEOUT 120)

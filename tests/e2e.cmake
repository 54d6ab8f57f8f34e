# End-to-end tests: the real binary under the tests' own Xvfb.
find_package(X11 REQUIRED)
if(NOT X11_XTest_FOUND)
  message(FATAL_ERROR "XTest is needed for the end-to-end tests (tools/install-deps test)")
endif()
add_executable(e2e_tests e2e/xharness.cpp e2e/game_test.cpp e2e/desktop_test.cpp)
target_link_libraries(e2e_tests PRIVATE forms X11::X11 X11::Xtst GTest::gtest_main)
target_compile_definitions(e2e_tests PRIVATE
  SMAYLOKHOD_BINARY="$<TARGET_FILE:smaylokhod>"
  SMAYLOKHOD_ASSETS_DIR="${SMAYLOKHOD_ASSETS_DIR}/"
  SMAYLOKHOD_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data/")
add_dependencies(e2e_tests smaylokhod)
# The game must not find a Wayland session of the desktop the tests run on.
gtest_discover_tests(e2e_tests DISCOVERY_MODE PRE_TEST PROPERTIES LABELS e2e TIMEOUT 120
                     ENVIRONMENT_MODIFICATION "WAYLAND_DISPLAY=unset:;WAYLAND_SOCKET=unset:")

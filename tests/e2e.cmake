# End-to-end tests: the real binary under the tests' own Xvfb.
#
# e2e_harness is the game's side of them (tests/e2e/xharness.h), shared with
# the reliability, Wine and package tests; each test program defines
# SMAYLOKHOD_BINARY, the game it starts.
add_library(e2e_harness STATIC e2e/xharness.cpp)
target_include_directories(e2e_harness PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/e2e")
target_link_libraries(e2e_harness PUBLIC xtest_support test_frames)

add_executable(e2e_tests e2e/game_test.cpp e2e/desktop_test.cpp e2e/display_test.cpp e2e/frame_test.cpp
  e2e/stall_test.cpp)
target_link_libraries(e2e_tests PRIVATE e2e_harness ico_reader GTest::gtest_main)
target_compile_definitions(e2e_tests PRIVATE
  SMAYLOKHOD_BINARY="$<TARGET_FILE:smaylokhod>"
  FRAME_FORM_BINARY="$<TARGET_FILE:frame_form>")
add_dependencies(e2e_tests smaylokhod frame_form)
# The game must not find a Wayland session of the desktop the tests run on.
gtest_discover_tests(e2e_tests DISCOVERY_MODE PRE_TEST PROPERTIES LABELS e2e TIMEOUT 120
                     ENVIRONMENT_MODIFICATION "WAYLAND_DISPLAY=unset:;WAYLAND_SOCKET=unset:")

# The X11 backend on its own, without the game: its event loop.
add_executable(x11_backend_tests e2e/x11_loop_test.cpp)
target_link_libraries(x11_backend_tests PRIVATE e2e_harness forms_desktop forms_inside Threads::Threads GTest::gtest_main)
target_compile_definitions(x11_backend_tests PRIVATE SMAYLOKHOD_BINARY="$<TARGET_FILE:smaylokhod>")
gtest_discover_tests(x11_backend_tests DISCOVERY_MODE PRE_TEST PROPERTIES LABELS e2e TIMEOUT 60
                     ENVIRONMENT_MODIFICATION "WAYLAND_DISPLAY=unset:;WAYLAND_SOCKET=unset:")

# A window of the tests' own with the frame settings it is given
# (frame_form.cpp), for the X11 and the Wayland tests of frames.
add_executable(frame_form e2e/frame_form.cpp)
target_link_libraries(frame_form PRIVATE forms_desktop forms_inside)

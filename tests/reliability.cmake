# Reliability: the sanitizers' options at run time, floods of keys, the
# program's hardening, what it touches besides the display, and the fuzzers
# of its readers.

if(SMAYLOKHOD_SANITIZE)
  # A leak at the end of a run is a failure (exit code 23, which no run of
  # the game gives otherwise), in the tests and in the game they start.
  # Allocation stacks are unwound fully: the system's libraries have no frame
  # pointers, so the fast unwinder stops at their first frame, which hides
  # the caller of a leaked Wayland object and defeats suppressions by name.
  set(SMAYLOKHOD_ASAN_OPTIONS "detect_leaks=1:exitcode=23:check_initialization_order=1:fast_unwind_on_malloc=0")
  set(SMAYLOKHOD_UBSAN_OPTIONS "print_stacktrace=1:halt_on_error=1")
  # Memory that libraries not ours keep to the end (leak_suppressions.txt
  # says which); the table of what was suppressed would end up in the game's
  # standard error, which the tests read.
  set(SMAYLOKHOD_LSAN_OPTIONS
      "suppressions=${CMAKE_CURRENT_SOURCE_DIR}/reliability/leak_suppressions.txt:print_suppressions=0")
  configure_file(reliability/sanitizer_environment.cmake.in sanitizer_environment.cmake @ONLY)
  # After the GoogleTest include files that define the test lists.
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${CMAKE_CURRENT_BINARY_DIR}/sanitizer_environment.cmake")
endif()

# A million keys on the headless backend: about a second under the sanitizers.
smaylokhod_unit_test(reliability_unit_tests reliability/flood_test.cpp)

# reliability_e2e_test(<name> <program> <sources...>): the end-to-end harness
# starting <program> as the game.
function(reliability_e2e_test name program)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE e2e_harness X11::Xdamage GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE SMAYLOKHOD_BINARY="${program}")
  add_dependencies(${name} smaylokhod)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS e2e TIMEOUT 120
                       ENVIRONMENT_MODIFICATION "WAYLAND_DISPLAY=unset:;WAYLAND_SOCKET=unset:")
endfunction()

reliability_e2e_test(burst_tests "$<TARGET_FILE:smaylokhod>" reliability/burst_test.cpp)

# The game under strace: file, network and process calls and memfds, its own and any
# child's, to the file the test names.
find_program(STRACE strace REQUIRED)
set(traced_game "${CMAKE_CURRENT_BINARY_DIR}/traced-smaylokhod")
file(GENERATE OUTPUT "${traced_game}" CONTENT
"#!/bin/sh
exec '${STRACE}' -f -qq -s 4096 -e trace=%file,%network,%process,memfd_create -o \"$SMAYLOKHOD_TRACE\" -- '$<TARGET_FILE:smaylokhod>'
" FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Reading the trace: no display library, for the X and the Wayland tests alike.
add_library(trace_reader STATIC EXCLUDE_FROM_ALL reliability/trace.cpp)
target_include_directories(trace_reader PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
target_compile_features(trace_reader PUBLIC cxx_std_20)
reliability_e2e_test(trace_tests "${traced_game}" reliability/trace_test.cpp)
target_link_libraries(trace_tests PRIVATE trace_reader)
# The native Wayland client under the same trace, on the tests' sway and weston.
if(SMAYLOKHOD_WAYLAND)
  add_executable(wayland_trace_tests e2e/wlharness.cpp reliability/wayland_trace_test.cpp)
  target_link_libraries(wayland_trace_tests PRIVATE trace_reader test_process test_frames PNG::PNG GTest::gtest_main)
  target_compile_definitions(wayland_trace_tests PRIVATE SMAYLOKHOD_BINARY="${traced_game}")
  add_dependencies(wayland_trace_tests smaylokhod)
  gtest_discover_tests(wayland_trace_tests DISCOVERY_MODE PRE_TEST PROPERTIES LABELS wayland TIMEOUT 120)
endif()

# The hardened program, as readelf sees it.
if(NOT SMAYLOKHOD_SANITIZE AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  add_test(NAME Hardening.TheProgramIsHardened
           COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/reliability/check-hardening" "$<TARGET_FILE:smaylokhod>")
  set_tests_properties(Hardening.TheProgramIsHardened PROPERTIES LABELS hardening SKIP_RETURN_CODE 77)
endif()

# The fuzzers of the description, JPEG and icon readers: built with clang in
# <build>/fuzz by a setup test, then each run for 30 s from its seeds
# (tests/fuzz/corpus/<reader>). All are skipped where clang is missing.
set(fuzz_dir "${CMAKE_BINARY_DIR}/fuzz")
set(fuzz "${CMAKE_CURRENT_SOURCE_DIR}/fuzz/fuzz")
add_test(NAME Fuzz.Build COMMAND "${fuzz}" build "${fuzz_dir}" "${CMAKE_COMMAND}")
set_tests_properties(Fuzz.Build PROPERTIES LABELS fuzz FIXTURES_SETUP fuzzers SKIP_RETURN_CODE 77 TIMEOUT 900)
foreach(test Description:description Jpeg:jpeg Icon:icon)
  string(REPLACE ":" ";" test "${test}")
  list(GET test 0 name)
  list(GET test 1 reader)
  set(options)
  if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${reader}.dict")
    set(options "-dict=${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${reader}.dict")
  endif()
  add_test(NAME Fuzz.${name}
           COMMAND "${fuzz}" run "${fuzz_dir}/${reader}_fuzzer" "${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${reader}"
                   "${fuzz_dir}/${reader}" 30 ${options})
  set_tests_properties(Fuzz.${name} PROPERTIES LABELS fuzz FIXTURES_REQUIRED fuzzers SKIP_RETURN_CODE 77
                       TIMEOUT 180)
endforeach()

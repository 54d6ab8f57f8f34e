# Script mode (tests/layout.cmake): configures SOURCE in BUILD with
# SMAYLOKHOD_WAYLAND=OFF and no tests, builds the program, and starts it with
# a compositor named and no X display: it must say only that X11 failed.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN}\n${out}")
  endif()
endfunction()

run("${CMAKE_COMMAND}" -S "${SOURCE}" -B "${BUILD}" -G "${GENERATOR}" -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
    -DSMAYLOKHOD_WAYLAND=OFF -DSMAYLOKHOD_TESTS=OFF -DSMAYLOKHOD_WERROR=${WERROR})
# Two jobs: the other tests run meanwhile.
run("${CMAKE_COMMAND}" --build "${BUILD}" --target smaylokhod --parallel 2)

file(GLOB_RECURSE objects "${BUILD}/src/*.o")
foreach(object IN LISTS objects)
  if(object MATCHES "/wayland/")
    message(FATAL_ERROR "a Wayland object was built: ${object}")
  endif()
endforeach()

execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=DISPLAY --unset=WAYLAND_SOCKET
                        WAYLAND_DISPLAY=/nonexistent/smaylokhod-no-such-compositor "${BUILD}/src/smaylokhod"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(expected "smaylokhod: cannot open the X display \"\" (is DISPLAY set?)\n")
if(NOT result EQUAL 1 OR NOT err STREQUAL expected)
  message(FATAL_ERROR "exit code ${result}, stderr:\n${err}\nexpected exit code 1 and:\n${expected}")
endif()

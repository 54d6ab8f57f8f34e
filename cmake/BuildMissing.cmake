# Run by `cmake --install` before its first rule (cmake/Install.cmake): when
# any file the install takes from the build tree is missing, as after a build
# of the program alone, it builds them first; if that fails, nothing is
# installed rather than half of it. SMAYLOKHOD_BUILD_DIR, SMAYLOKHOD_BUILT and
# SMAYLOKHOD_BUILT_TARGET come from the generated script that includes this.
set(missing)
foreach(file IN LISTS SMAYLOKHOD_BUILT)
  if(NOT EXISTS "${file}")
    list(APPEND missing "${file}")
  endif()
endforeach()
if(missing)
  message(STATUS "Building what the install needs: cmake --build ${SMAYLOKHOD_BUILD_DIR} --target ${SMAYLOKHOD_BUILT_TARGET}")
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${SMAYLOKHOD_BUILD_DIR}" --target "${SMAYLOKHOD_BUILT_TARGET}"
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the build failed; nothing was installed")
  endif()
endif()

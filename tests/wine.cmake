# The Windows program: its PE file, and the program itself under Wine. The exe
# is cross-built into win32/ of this build tree by tools/build-windows; the
# Wine prefix is made once in wine-prefix/ and kept.
# SMAYLOKHOD_WINE_TESTS is off by default, the same on every machine
# (tools/test turns it on); when on, a missing tool is an error at configure time.
if(SMAYLOKHOD_WINE_TESTS)
  find_program(SMAYLOKHOD_MINGW_CXX i686-w64-mingw32-g++-win32)
  find_program(SMAYLOKHOD_WINE wine)
  if(NOT SMAYLOKHOD_MINGW_CXX)
    message(FATAL_ERROR "SMAYLOKHOD_WINE_TESTS needs i686-w64-mingw32-g++-win32: apt-get install g++-mingw-w64-i686 "
                        "(or tools/install-deps windows), or -DSMAYLOKHOD_WINE_TESTS=OFF")
  endif()
  if(NOT SMAYLOKHOD_WINE)
    message(FATAL_ERROR "SMAYLOKHOD_WINE_TESTS needs wine: apt-get install wine wine32:i386 "
                        "(or tools/install-deps windows), or -DSMAYLOKHOD_WINE_TESTS=OFF")
  endif()
endif()
if(NOT SMAYLOKHOD_WINE_TESTS)
  return()
endif()

set(win32_dir "${CMAKE_BINARY_DIR}/win32")
set(win32_exe "${win32_dir}/smaylokhod.exe")
# Always run: the inner build knows what changed, and does nothing otherwise.
add_custom_target(smaylokhod_exe ALL
  COMMAND "${PROJECT_SOURCE_DIR}/tools/build-windows" "${win32_dir}"
          "-DSMAYLOKHOD_ASSETS_DIR=${SMAYLOKHOD_ASSETS_DIR}" "-DSMAYLOKHOD_WERROR=${SMAYLOKHOD_WERROR}"
  BYPRODUCTS "${win32_exe}" "${win32_dir}/src/TFORM5.desc"
  COMMENT "Building the Windows program" USES_TERMINAL VERBATIM)

set(win32_definitions
  SMAYLOKHOD_WIN32_EXE="${win32_exe}"
  SMAYLOKHOD_WIN32_FORM5="${win32_dir}/src/TFORM5.desc"
  SMAYLOKHOD_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  SMAYLOKHOD_ASSETS_DIR="${SMAYLOKHOD_ASSETS_DIR}/")

add_executable(pe_tests wine/pe_test.cpp wine/pe_file.cpp)
target_link_libraries(pe_tests PRIVATE GTest::gtest_main)
target_compile_definitions(pe_tests PRIVATE ${win32_definitions})
add_dependencies(pe_tests smaylokhod_exe)
gtest_discover_tests(pe_tests DISCOVERY_MODE PRE_TEST PROPERTIES LABELS wine)

# The face is compared with the sprite as the Linux forms layer decodes it
# (tests/e2e's harness): the same libjpeg source, so the same pixels.
add_executable(wine_tests wine/wine_game_test.cpp wine/wine_session.cpp)
target_link_libraries(wine_tests PRIVATE e2e_harness GTest::gtest_main)
target_compile_definitions(wine_tests PRIVATE ${win32_definitions}
  SMAYLOKHOD_WINEPREFIX="${CMAKE_BINARY_DIR}/wine-prefix")
add_dependencies(wine_tests smaylokhod_exe)
# One at a time: each test ends the prefix's wineserver. The first one run
# also makes the prefix, which takes a while.
gtest_discover_tests(wine_tests DISCOVERY_MODE PRE_TEST
  PROPERTIES LABELS wine TIMEOUT 300 RESOURCE_LOCK wine_prefix)

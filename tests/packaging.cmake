# The packages (label package): the desktop entry and the AppStream metadata
# validated, an install into a scratch DESTDIR checked file by file, the
# installed program run under Xvfb, the .deb built and put through lintian, and
# two builds of the packages compared byte for byte.
include("${PROJECT_SOURCE_DIR}/packaging/settings.cmake")
set(pkg_tests "${CMAKE_CURRENT_SOURCE_DIR}/packaging")
set(pkg_work "${CMAKE_CURRENT_BINARY_DIR}/packaging")
set(destdir "${pkg_work}/destdir")

configure_file("${pkg_tests}/installed-files.txt.in" "${pkg_work}/installed-files.txt" @ONLY)

# First, the tools: one message naming what is missing, instead of each test's own error.
add_test(NAME package.tools
         COMMAND ${CMAKE_COMMAND} -DSMAYLOKHOD_PACKAGE_TESTS=ON -P "${SMAYLOKHOD_CMAKE_DIR}/PackageTools.cmake")
set_tests_properties(package.tools PROPERTIES LABELS package FIXTURES_SETUP package_tools)
add_test(NAME package.desktop_entry
         COMMAND "${pkg_tests}/check_metadata.sh" desktop "${PROJECT_SOURCE_DIR}" "${SMAYLOKHOD_APP_ID}")
add_test(NAME package.metainfo
         COMMAND "${pkg_tests}/check_metadata.sh" metainfo "${PROJECT_SOURCE_DIR}" "${SMAYLOKHOD_APP_ID}")
add_test(NAME package.install
         COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -DDESTDIR=${destdir}
                 -DLIST=${pkg_work}/installed-files.txt -P "${pkg_tests}/check_install.cmake")
set_tests_properties(package.install PROPERTIES FIXTURES_SETUP package_tree)
add_test(NAME package.deb
         COMMAND "${pkg_tests}/check_deb.sh" "${PROJECT_BINARY_DIR}" "${pkg_work}/deb"
                 "${pkg_work}/installed-files.txt" "${PROJECT_SOURCE_DIR}")
set_tests_properties(package.desktop_entry package.metainfo package.install package.deb
                     PROPERTIES LABELS package TIMEOUT 300)
# The Windows zip, packed from the Windows build that the Wine tests make.
if(SMAYLOKHOD_WINE_TESTS)
  add_test(NAME package.zip
           COMMAND "${pkg_tests}/check_zip.sh" "${CMAKE_BINARY_DIR}/win32" "${pkg_work}/zip")
  set_tests_properties(package.zip PROPERTIES LABELS package TIMEOUT 300)
endif()
set_tests_properties(package.desktop_entry package.metainfo package.deb PROPERTIES FIXTURES_REQUIRED package_tools)
# Two builds of the packages with tools/package, .deb and Windows zip, from
# copies of these sources: slow (two whole builds), and they keep the cores
# busy, so it asks for two.
add_test(NAME package.reproducible
         COMMAND "${pkg_tests}/check_reproducible.sh" "${PROJECT_SOURCE_DIR}" "${pkg_work}/reproducible")
set_tests_properties(package.reproducible PROPERTIES LABELS package TIMEOUT 1800 PROCESSORS 2
                     FIXTURES_REQUIRED package_tools)

add_executable(installed_tests packaging/installed_test.cpp)
target_link_libraries(installed_tests PRIVATE e2e_harness ico_reader GTest::gtest_main)
# The screenshot the metadata names, and the one taken of this build.
if(SMAYLOKHOD_SCREENSHOT)
  set(screenshot_taken "${PROJECT_BINARY_DIR}/packaging/screenshots/main.png")
else()
  set(screenshot_taken "")
endif()
target_compile_definitions(installed_tests PRIVATE
  SMAYLOKHOD_BINARY="${destdir}/usr/${SMAYLOKHOD_INSTALL_GAMESDIR}/smaylokhod"
  SMAYLOKHOD_INSTALL_DATA="${destdir}/usr/${CMAKE_INSTALL_DATADIR}/"
  SMAYLOKHOD_APP_ID="${SMAYLOKHOD_APP_ID}"
  SMAYLOKHOD_SCREENSHOT="${PROJECT_SOURCE_DIR}/packaging/screenshots/main.png"
  SMAYLOKHOD_SCREENSHOT_TAKEN="${screenshot_taken}")
gtest_discover_tests(installed_tests DISCOVERY_MODE PRE_TEST
                     PROPERTIES LABELS package TIMEOUT 120 FIXTURES_REQUIRED package_tree)

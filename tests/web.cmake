# The web page in real headless Chromium, one browser per density: the page
# is built by tools/build-web into web/ of this build tree, the tests' Node
# packages installed by npm ci from tests/web/package-lock.json into
# web-tests/ (puppeteer-core, which downloads no browser).
# SMAYLOKHOD_WEB_TESTS is off by default, the same on every machine
# (tools/test turns it on); when on, a missing emscripten is an error at
# configure time, and a missing Node or Chromium skips the tests, saying why.
if(NOT SMAYLOKHOD_WEB_TESTS)
  return()
endif()
find_program(SMAYLOKHOD_EMCC emcc)
if(NOT SMAYLOKHOD_EMCC)
  message(FATAL_ERROR "SMAYLOKHOD_WEB_TESTS needs emscripten: apt-get install emscripten "
                      "(or tools/install-deps web), or -DSMAYLOKHOD_WEB_TESTS=OFF")
endif()
find_program(SMAYLOKHOD_NPM npm)
find_program(SMAYLOKHOD_CHROMIUM chromium)
if(NOT SMAYLOKHOD_CHROMIUM)
  set(SMAYLOKHOD_CHROMIUM "")
endif()

set(web_dir "${CMAKE_BINARY_DIR}/web")
# Always run: the inner build knows what changed, and does nothing otherwise.
add_custom_target(smaylokhod_web ALL
  COMMAND "${PROJECT_SOURCE_DIR}/tools/build-web" "${web_dir}" "-DSMAYLOKHOD_WERROR=${SMAYLOKHOD_WERROR}"
  BYPRODUCTS "${web_dir}/site/index.html"
  COMMENT "Building the web page" USES_TERMINAL VERBATIM)

add_executable(web_expectations web/expectations.cpp)
target_link_libraries(web_expectations PRIVATE test_frames)
set(web_expected "${CMAKE_CURRENT_BINARY_DIR}/web-expected.json")
add_custom_command(OUTPUT "${web_expected}" COMMAND web_expectations > "${web_expected}"
  DEPENDS web_expectations COMMENT "Writing what the web tests expect")

set(web_modules "${CMAKE_BINARY_DIR}/web-tests")
set(web_test_deps "${web_expected}")
if(SMAYLOKHOD_NPM)
  # From the lock alone, with no install scripts: nothing but the pinned packages.
  add_custom_command(OUTPUT "${web_modules}/node_modules/.package-lock.json"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${web_modules}"
    COMMAND ${CMAKE_COMMAND} -E copy "${CMAKE_CURRENT_SOURCE_DIR}/web/package.json"
            "${CMAKE_CURRENT_SOURCE_DIR}/web/package-lock.json" "${web_modules}/"
    COMMAND ${CMAKE_COMMAND} -E env PUPPETEER_SKIP_DOWNLOAD=1
            "${SMAYLOKHOD_NPM}" ci --prefix "${web_modules}" --ignore-scripts --no-audit --no-fund
    DEPENDS web/package.json web/package-lock.json
    COMMENT "Installing the web tests' Node packages (npm ci)" VERBATIM)
  list(APPEND web_test_deps "${web_modules}/node_modules/.package-lock.json")
endif()
add_custom_target(web_test_files ALL DEPENDS ${web_test_deps})

set(web_environment
  "SMAYLOKHOD_WEB_SITE=${web_dir}/site"
  "SMAYLOKHOD_WEB_EXPECTED=${web_expected}"
  "SMAYLOKHOD_CHROMIUM=${SMAYLOKHOD_CHROMIUM}"
  "NODE_PATH=${web_modules}/node_modules")
foreach(ratio 1 1.25 1.5 2)
  add_test(NAME Web.Game.AtRatio${ratio} COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/web/run"
           "${CMAKE_CURRENT_SOURCE_DIR}/web/game_test.js")
  set_tests_properties(Web.Game.AtRatio${ratio} PROPERTIES LABELS web TIMEOUT 120 SKIP_RETURN_CODE 77
                       ENVIRONMENT "${web_environment};SMAYLOKHOD_WEB_RATIO=${ratio}")
endforeach()
add_test(NAME Web.Page COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/web/run" "${CMAKE_CURRENT_SOURCE_DIR}/web/page_test.js")
set_tests_properties(Web.Page PROPERTIES LABELS web TIMEOUT 180 SKIP_RETURN_CODE 77 ENVIRONMENT "${web_environment}")
# One quick pass of bench/web over the page built here, to keep it working.
if(SMAYLOKHOD_BENCH)
  add_test(NAME bench_web_smoke COMMAND "${PROJECT_SOURCE_DIR}/bench/web" --smoke "${web_dir}/site")
  set_tests_properties(bench_web_smoke PROPERTIES LABELS bench TIMEOUT 120 SKIP_RETURN_CODE 77
                       ENVIRONMENT "${web_environment}")
endif()

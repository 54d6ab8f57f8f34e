# Every setting of the build, declared here and nowhere else; README.md's
# tables list each. The ones that start an X server or fetch something
# (SCREENSHOT, WINE_TESTS, WEB_TESTS, BENCH) are off by default on every machine.

option(SMAYLOKHOD_WERROR "Treat compiler warnings as errors" OFF)
option(SMAYLOKHOD_TESTS "Build the tests (they need tools/install-deps test)" ON)
option(SMAYLOKHOD_SANITIZE "Build with AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer" OFF)
option(SMAYLOKHOD_STATIC_CXX_RUNTIME "Link the C++ runtime into the Linux program" ON)
# Off: a Linux program of X11 alone, built without Wayland's headers.
option(SMAYLOKHOD_WAYLAND "Build the Wayland backend into the Linux program" ON)
option(SMAYLOKHOD_SCREENSHOT "Take the AppStream screenshot of the built game, for the package tests (runs Xvfb)" OFF)
option(SMAYLOKHOD_WINE_TESTS "Build the Windows program and test it under Wine (needs tools/install-deps windows)" OFF)
option(SMAYLOKHOD_WEB_TESTS "Build the web page and test it in Chromium (needs tools/install-deps web webtest)" OFF)
option(SMAYLOKHOD_BENCH "Build the benchmark programs (needs SDL2)" OFF)

set(SMAYLOKHOD_ASSETS_DIR "${PROJECT_SOURCE_DIR}/assets" CACHE PATH
    "The sprite, icon and manifest the program is built with")
set(SMAYLOKHOD_BENCH_SPRITE "${SMAYLOKHOD_ASSETS_DIR}/sprite.jpg" CACHE FILEPATH
    "The picture the benchmark's reference programs draw and its measurer expects")
# Debian keeps games in /usr/games (on every user's PATH), and lintian calls a
# package of section games without files there an error. Use bin for a prefix
# whose games folder is not on PATH, such as ~/.local.
set(SMAYLOKHOD_INSTALL_GAMESDIR games CACHE STRING "Where the program is installed, relative to the prefix")
# The web build (emscripten) cannot build host tools: tools/build-web builds
# the icon cutter for the host first and names it here.
set(SMAYLOKHOD_WEB_ICO2PNG "" CACHE FILEPATH "The host's ico2png, which cuts the web page's icons (web build only)")

# What the install rules (cmake/Install.cmake) and their tests
# (tests/packaging.cmake) both need to know; each includes it, since the tests
# are read first and in their own directory scope.
include(GNUInstallDirs)

# The reverse-DNS id names the desktop entry, the icon and the AppStream component.
set(SMAYLOKHOD_APP_ID io.github.smaylokhod.Smaylokhod)
set(SMAYLOKHOD_ICON_SIZES 16 24 32 48 256)
# Debian keeps games in /usr/games (on every user's PATH), and lintian calls a
# package of section games without files there an error. Use bin for a prefix
# whose games folder is not on PATH, such as ~/.local.
set(SMAYLOKHOD_INSTALL_GAMESDIR games CACHE STRING "Where the program is installed, relative to the prefix")

# Off by default, the same on every machine: a plain build starts no X
# server. tools/test turns it on.
option(SMAYLOKHOD_SCREENSHOT "Take the AppStream screenshot of the built game, for the package tests (runs Xvfb)" OFF)
if(SMAYLOKHOD_SCREENSHOT)
  find_program(SMAYLOKHOD_XVFB Xvfb)
  if(NOT SMAYLOKHOD_XVFB)
    message(FATAL_ERROR "SMAYLOKHOD_SCREENSHOT needs Xvfb (tools/install-deps package), or -DSMAYLOKHOD_SCREENSHOT=OFF")
  endif()
endif()

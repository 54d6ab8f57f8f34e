# What the install rules (cmake/Install.cmake) and their tests
# (tests/packaging.cmake) both need to know; each includes it, since the tests
# are read first and in their own directory scope.
include(GNUInstallDirs)

# The reverse-DNS id names the desktop entry, the icon and the AppStream component.
set(SMAYLOKHOD_APP_ID io.github.smaylokhod.Smaylokhod)
set(SMAYLOKHOD_ICON_SIZES 16 24 32 48 256)

# SMAYLOKHOD_SCREENSHOT and SMAYLOKHOD_INSTALL_GAMESDIR: cmake/Options.cmake.
if(SMAYLOKHOD_SCREENSHOT)
  find_program(SMAYLOKHOD_XVFB Xvfb)
  if(NOT SMAYLOKHOD_XVFB)
    message(FATAL_ERROR "SMAYLOKHOD_SCREENSHOT needs Xvfb (tools/install-deps package), or -DSMAYLOKHOD_SCREENSHOT=OFF")
  endif()
endif()

# The tools that making and checking the .deb needs, each with its Debian
# package. Stops with one message that names every missing one and the
# command that installs them, where CPack and the tests would each fail on
# the first with an error of their own.
#   included by CPack's project config: what CPack runs for a .deb;
#   cmake -DSMAYLOKHOD_PACKAGE_TESTS=ON -P PackageTools.cmake: all of them,
#     the package tests' first test.
set(tools dpkg-deb:dpkg dpkg-shlibdeps:dpkg-dev file:file)
set(what "making the .deb needs")
if(SMAYLOKHOD_PACKAGE_TESTS)
  set(what "the package tests need")
  list(APPEND tools desktop-file-validate:desktop-file-utils appstreamcli:appstream lintian:lintian
       dpkg-parsechangelog:dpkg-dev)
endif()
include("${CMAKE_CURRENT_LIST_DIR}/MissingTools.cmake")
smaylokhod_missing_tools(missing packages ${tools})
if(missing)
  list(JOIN missing ", " missing)
  message(FATAL_ERROR "${what} ${missing}: install them with tools/install-deps package")
endif()

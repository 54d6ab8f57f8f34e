# What the tests need, looked for all at once: a missing package is not
# found one configure run at a time, and the one message names them all
# with how to build without the tests. The tests run several programs of
# their own (display servers, compositors, key injectors): those are looked
# for here too, so that the tests do not fail later for want of them.
set(missing)
macro(smaylokhod_test_needs found what package)
  if(NOT ${found})
    list(APPEND missing "${what} (${package})")
    list(APPEND missing_packages ${package})
  endif()
endmacro()

find_package(GTest QUIET GLOBAL)
smaylokhod_test_needs(GTest_FOUND GoogleTest libgtest-dev)
smaylokhod_test_needs(X11_XTest_FOUND XTest libxtst-dev)
smaylokhod_test_needs(X11_Xext_FOUND "the X extension library" libxext-dev)
smaylokhod_test_needs(X11_Xdamage_FOUND XDamage libxdamage-dev)
include("${CMAKE_CURRENT_LIST_DIR}/MissingTools.cmake")
smaylokhod_missing_tools(missing_tools missing_tool_packages Xvfb:xvfb openbox:openbox strace:strace
                         sway:sway swaymsg:sway wtype:wtype grim:grim jq:jq weston:weston)
list(APPEND missing ${missing_tools})
list(APPEND missing_packages ${missing_tool_packages})

if(missing)
  list(REMOVE_DUPLICATES missing_packages)
  list(JOIN missing "\n  " missing)
  list(JOIN missing_packages " " missing_packages)
  message(FATAL_ERROR "The tests need what is missing here:\n  ${missing}\n"
    "Install them with `tools/install-deps test` (as root: apt-get install ${missing_packages}), "
    "or build without the tests: -DSMAYLOKHOD_TESTS=OFF")
endif()

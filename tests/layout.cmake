# The tree's layout, checked: the game's sources cannot include a backend's
# header, and the Linux program builds without the Wayland backend.

# A file that includes a backend's header, built with the include directories
# of the game's sources and of the program's main.cpp, fails for want of the
# header: no backend's folder is under the roots they see. The probes are
# built only by these tests.
set(layout_dir "${CMAKE_CURRENT_BINARY_DIR}/layout")
foreach(header x11/x11_platform.h wayland/wayland_platform.h win32/win32_platform.h web/web_platform.h headless/headless.h
               xkeys/keysyms.h embedded/resources.h unix/backends.h)
  string(MAKE_C_IDENTIFIER "${header}" id)
  file(CONFIGURE OUTPUT "${layout_dir}/${id}.cpp" CONTENT "#include \"forms/${header}\"\n")
  add_library(layout_probe_${id} OBJECT EXCLUDE_FROM_ALL "${layout_dir}/${id}.cpp")
  target_include_directories(layout_probe_${id} PRIVATE $<TARGET_PROPERTY:game,INCLUDE_DIRECTORIES>
                             $<TARGET_PROPERTY:smaylokhod_main,INCLUDE_DIRECTORIES>)
  add_test(NAME Layout.TheGameCannotInclude.${id}
           COMMAND "${CMAKE_COMMAND}" --build "${CMAKE_BINARY_DIR}" --target layout_probe_${id})
  string(REPLACE "." "\\." pattern "forms/${header}")
  # GCC's words, and clang's.
  set_tests_properties(Layout.TheGameCannotInclude.${id} PROPERTIES LABELS layout RESOURCE_LOCK build_tree
                       PASS_REGULAR_EXPRESSION "${pattern}'?:? (No such file or directory|file not found)")
endforeach()

# The Linux program of X11 alone (SMAYLOKHOD_WAYLAND=OFF): configured and
# built in a tree of its own, then started where a compositor is named: it
# must not try one.
add_test(NAME Layout.TheProgramBuildsWithoutWayland
         COMMAND "${CMAKE_COMMAND}" -DSOURCE=${PROJECT_SOURCE_DIR} -DBUILD=${CMAKE_BINARY_DIR}/x11-only
                 -DGENERATOR=${CMAKE_GENERATOR} -DBUILD_TYPE=${CMAKE_BUILD_TYPE} -DWERROR=${SMAYLOKHOD_WERROR}
                 -P "${CMAKE_CURRENT_SOURCE_DIR}/layout/x11_only.cmake")
set_tests_properties(Layout.TheProgramBuildsWithoutWayland PROPERTIES LABELS layout TIMEOUT 600)

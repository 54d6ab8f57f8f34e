# No source or build folder in the debug information or in __FILE__: in a
# build with debug information it changes the build id, and so the program
# even once stripped. The build folder is named last, so that it wins when it
# sits inside the source folder. Each flag is one argument, so folder names
# with spaces or any other characters pass as they are. Included by this
# project (cmake/Reproducible.cmake), and by libjpeg's builds for Windows and the web as
# CMAKE_PROJECT_INCLUDE (tools/build-libjpeg).
add_compile_options(
  "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.>"
  "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_BINARY_DIR}=build>")

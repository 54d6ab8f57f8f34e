# smaylokhod_program(NAME [WIN32] SOURCES file... LIBRARIES lib...) is
# add_executable for a program that is shipped. The generators put a
# target's own objects and those of the object libraries it links in
# different orders on the link line (Unix Makefiles its own first, Ninja
# last), and that order lays the program out: another exe, another build id.
# Here the program's own sources are an object library too, linked first, so
# that every generator links the same objects in the same order.
function(smaylokhod_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "WIN32" "" "SOURCES;LIBRARIES")
  add_library(${name}_main OBJECT ${arg_SOURCES})
  target_link_libraries(${name}_main PRIVATE ${arg_LIBRARIES})
  if(arg_WIN32)
    add_executable(${name} WIN32)
  else()
    add_executable(${name})
  endif()
  target_link_libraries(${name} PRIVATE ${name}_main ${arg_LIBRARIES})
endfunction()

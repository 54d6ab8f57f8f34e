# smaylokhod_missing_tools(MISSING PACKAGES program:package...): of the
# programs given, those not found, each as "program (package)", and their
# Debian packages: for the one message that names them all.
function(smaylokhod_missing_tools missing packages)
  set(names)
  set(debs)
  foreach(tool IN LISTS ARGN)
    string(REPLACE ":" ";" tool "${tool}")
    list(GET tool 0 program)
    list(GET tool 1 package)
    find_program(found_${program} ${program} NO_CACHE)
    if(NOT found_${program})
      list(APPEND names "${program} (${package})")
      list(APPEND debs ${package})
    endif()
  endforeach()
  set(${missing} ${names} PARENT_SCOPE)
  set(${packages} ${debs} PARENT_SCOPE)
endfunction()

# Hardening of the Linux program and its tests, as Debian builds its packages:
# stack protector, checked libc calls, a position-independent executable whose
# relocations are read-only and resolved at start-up. Not in the sanitizer
# build (Sanitizers.cmake), where _FORTIFY_SOURCE and ASan would both wrap the
# same libc functions.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT SMAYLOKHOD_SANITIZE)
  include(CheckCXXCompilerFlag)
  include(CheckPIESupported)

  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
  # _FORTIFY_SOURCE does nothing without optimisation, and glibc warns about
  # it there (an error with SMAYLOKHOD_WERROR): only in optimised builds.
  add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE>" "$<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>")
  foreach(flag -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "SMAYLOKHOD_HAS${flag}" var)
    check_cxx_compiler_flag(${flag} ${var})
    if(${var})
      add_compile_options(${flag})
    endif()
  endforeach()

  # -fPIE for executables (-fPIC for libraries), and -pie when linking.
  check_pie_supported(LANGUAGES C CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()

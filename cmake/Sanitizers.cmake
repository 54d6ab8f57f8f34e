# The sanitizer build: AddressSanitizer (with LeakSanitizer on Linux) and
# UndefinedBehaviorSanitizer, for the program and every test. Undefined
# behaviour stops the run, so a test cannot pass over it with a warning.
# Hardening.cmake leaves this build alone: _FORTIFY_SOURCE and ASan each
# replace the C library's checked functions and get in each other's way.

if(SMAYLOKHOD_SANITIZE)
  set(SMAYLOKHOD_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
      -fno-omit-frame-pointer)
  add_compile_options(${SMAYLOKHOD_SANITIZE_FLAGS})
  add_link_options(${SMAYLOKHOD_SANITIZE_FLAGS})
endif()

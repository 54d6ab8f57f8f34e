# A bare Debian 12 and a bare Debian 13 (label bare): the README's commands
# as a newcomer runs them, in a minimal system that debootstrap makes
# (tests/bare/newcomer.sh), and on Debian 13 the tests too. Skipped where the
# machine cannot: they need root, debootstrap and the apt mirror. A first run
# downloads the system; later ones take it from a cache.
foreach(release bookworm trixie)
  add_test(NAME bare.${release}
           COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/bare/newcomer.sh" "${PROJECT_SOURCE_DIR}"
                   "${CMAKE_CURRENT_BINARY_DIR}/bare/${release}" ${release})
  set_tests_properties(bare.${release} PROPERTIES LABELS bare TIMEOUT 3600 PROCESSORS 2 SKIP_RETURN_CODE 77)
endforeach()

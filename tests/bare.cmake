# A bare Debian 12 (label bare): the README's commands as a newcomer runs
# them, in a minimal system that debootstrap makes (tests/bare/newcomer.sh).
# Skipped where the machine cannot: it needs root, debootstrap and the apt
# mirror. A first run downloads the system; later ones take it from a cache.
add_test(NAME bare.newcomer
         COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/bare/newcomer.sh" "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_BINARY_DIR}/bare")
set_tests_properties(bare.newcomer PROPERTIES LABELS bare TIMEOUT 3600 PROCESSORS 2 SKIP_RETURN_CODE 77)

# The Win32 backend, included by src/CMakeLists.txt when the build is
# configured with cmake/mingw-i686.cmake; the program that links it is
# window/win32.cmake's.
# Targets: i686-w64-mingw32 (tools/build-windows). Cannot: build the Linux
# backends' parts (forms/embedded, forms/xkeys, forms/unix, X11, Wayland, libpng),
# which this build leaves out.

# Objects, not an archive: forms calls OpenPlatform and the resource functions
# that these define, and an archive after forms on the link line would not be
# searched again.
add_library(forms_win32 OBJECT
  forms/win32/win32_platform.cpp
  forms/win32/win32_resources.cpp
  forms/win32/win32_window.cpp)
# Its own headers privately: main.cpp, which links this, keeps the game's include path.
target_link_libraries(forms_win32 PUBLIC forms user32 gdi32 PRIVATE forms_inside)
# Windows 7 and later: only what it already has, so that no newer API sneaks
# in by accident. (XP is out: the C++ runtime of mingw-w64's GCC 14 needs
# Vista's condition variables, and its headers declare them from 0x0600.)
target_compile_definitions(forms_win32 PUBLIC _WIN32_WINNT=0x0601 WINVER=0x0601)

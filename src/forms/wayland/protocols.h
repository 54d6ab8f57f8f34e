// Every Wayland declaration the backend uses, in the one order that works:
// the function pointers first, then the protocol headers that wayland-scanner
// wrote at build time (their inline requests call the pointers), then the
// headers of libdecor (whose own include of the system's protocol header is
// then skipped by its include guard) and libwayland-cursor.
#pragma once
#include "forms/wayland/wl_api.h"

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "wayland-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <libdecor.h>
#include <wayland-cursor.h>

// clang-format off
#define FORMS_DECOR_FUNCTIONS(X)                                                                  \
  X(libdecor_new) X(libdecor_unref) X(libdecor_decorate) X(libdecor_frame_unref)                  \
  X(libdecor_frame_set_title) X(libdecor_frame_set_app_id) X(libdecor_frame_map)                  \
  X(libdecor_frame_commit) X(libdecor_state_new) X(libdecor_state_free)                           \
  X(libdecor_configuration_get_content_size) X(libdecor_configuration_get_window_state)           \
  X(libdecor_frame_is_floating) X(libdecor_dispatch)                                              \
  X(libdecor_frame_unset_capabilities) X(libdecor_frame_set_min_content_size)                     \
  X(libdecor_frame_set_max_content_size)

#define FORMS_CURSOR_FUNCTIONS(X)                                                  \
  X(wl_cursor_theme_load) X(wl_cursor_theme_destroy) X(wl_cursor_theme_get_cursor) \
  X(wl_cursor_image_get_buffer)
// clang-format on

namespace forms::wayland {

struct TDecorApi {
#define FORMS_WL_MEMBER(fn) decltype(&::fn) fn##_ = nullptr;
  FORMS_DECOR_FUNCTIONS(FORMS_WL_MEMBER)
#undef FORMS_WL_MEMBER
};
extern TDecorApi decor;

struct TCursorApi {
#define FORMS_WL_MEMBER(fn) decltype(&::fn) fn##_ = nullptr;
  FORMS_CURSOR_FUNCTIONS(FORMS_WL_MEMBER)
#undef FORMS_WL_MEMBER
};
extern TCursorApi cursor;

// Loads libdecor, once, for a compositor that draws no decorations itself;
// false if it is not installed (the window then has none).
bool LoadDecorLibrary();
// Loads libwayland-cursor, once, when the pointer first comes over a window;
// false if it is not installed (the pointer then keeps what it showed).
bool LoadCursorLibrary();

}  // namespace forms::wayland

#define libdecor_new forms::wayland::decor.libdecor_new_
#define libdecor_unref forms::wayland::decor.libdecor_unref_
#define libdecor_decorate forms::wayland::decor.libdecor_decorate_
#define libdecor_frame_unref forms::wayland::decor.libdecor_frame_unref_
#define libdecor_frame_set_title forms::wayland::decor.libdecor_frame_set_title_
#define libdecor_frame_set_app_id forms::wayland::decor.libdecor_frame_set_app_id_
#define libdecor_frame_map forms::wayland::decor.libdecor_frame_map_
#define libdecor_frame_commit forms::wayland::decor.libdecor_frame_commit_
#define libdecor_state_new forms::wayland::decor.libdecor_state_new_
#define libdecor_state_free forms::wayland::decor.libdecor_state_free_
#define libdecor_configuration_get_content_size forms::wayland::decor.libdecor_configuration_get_content_size_
#define libdecor_frame_is_floating forms::wayland::decor.libdecor_frame_is_floating_
#define libdecor_configuration_get_window_state forms::wayland::decor.libdecor_configuration_get_window_state_
#define libdecor_dispatch forms::wayland::decor.libdecor_dispatch_
#define libdecor_frame_unset_capabilities forms::wayland::decor.libdecor_frame_unset_capabilities_
#define libdecor_frame_set_min_content_size forms::wayland::decor.libdecor_frame_set_min_content_size_
#define libdecor_frame_set_max_content_size forms::wayland::decor.libdecor_frame_set_max_content_size_
#define wl_cursor_theme_load forms::wayland::cursor.wl_cursor_theme_load_
#define wl_cursor_theme_destroy forms::wayland::cursor.wl_cursor_theme_destroy_
#define wl_cursor_theme_get_cursor forms::wayland::cursor.wl_cursor_theme_get_cursor_
#define wl_cursor_image_get_buffer forms::wayland::cursor.wl_cursor_image_get_buffer_

// The libwayland-client and libxkbcommon functions the Wayland backend calls,
// as pointers filled by dlopen when a Wayland session is there: the program
// links neither library, so an X11 run maps nothing of them. The names below
// stand for the pointers, so the code (and the inline requests of the
// protocol headers that wayland-scanner writes) reads as if linked.
//
// Include this before any other Wayland header; protocols.h brings the rest.
#pragma once
#include <wayland-client-core.h>
#include <xkbcommon/xkbcommon.h>

// clang-format off
#define FORMS_WL_FUNCTIONS(X)                                                                     \
  X(wl_display_connect) X(wl_display_disconnect) X(wl_display_get_fd)                            \
  X(wl_display_dispatch_pending) X(wl_display_flush) X(wl_display_prepare_read)                   \
  X(wl_display_read_events) X(wl_display_cancel_read) X(wl_display_get_error)                     \
  X(wl_display_get_protocol_error) X(wl_proxy_marshal_flags) X(wl_proxy_add_listener)             \
  X(wl_proxy_get_version) X(wl_proxy_destroy) X(wl_proxy_set_user_data) X(wl_proxy_get_user_data) \
  X(wl_log_set_handler_client)
#define FORMS_XKB_FUNCTIONS(X)                                                                    \
  X(xkb_context_new) X(xkb_context_unref) X(xkb_context_set_log_fn) X(xkb_keymap_new_from_string) \
  X(xkb_keymap_unref) X(xkb_keymap_key_repeats) X(xkb_state_new) X(xkb_state_unref)               \
  X(xkb_state_update_mask) X(xkb_state_key_get_one_sym) X(xkb_keymap_mod_get_index)               \
  X(xkb_state_mod_index_is_active)
// clang-format on

namespace forms::wayland {

struct TClientApi {
#define FORMS_WL_MEMBER(fn) decltype(&::fn) fn##_ = nullptr;
  FORMS_WL_FUNCTIONS(FORMS_WL_MEMBER)
  FORMS_XKB_FUNCTIONS(FORMS_WL_MEMBER)
#undef FORMS_WL_MEMBER
};
extern TClientApi client;

// Loads libwayland-client and libxkbcommon, once; false if either is missing
// or lacks a function (the program then runs on X11).
bool LoadClientLibraries();

}  // namespace forms::wayland

// Each name stands for its pointer.
#define wl_display_connect forms::wayland::client.wl_display_connect_
#define wl_display_disconnect forms::wayland::client.wl_display_disconnect_
#define wl_display_get_fd forms::wayland::client.wl_display_get_fd_
#define wl_display_dispatch_pending forms::wayland::client.wl_display_dispatch_pending_
#define wl_display_flush forms::wayland::client.wl_display_flush_
#define wl_display_prepare_read forms::wayland::client.wl_display_prepare_read_
#define wl_display_read_events forms::wayland::client.wl_display_read_events_
#define wl_display_cancel_read forms::wayland::client.wl_display_cancel_read_
#define wl_display_get_error forms::wayland::client.wl_display_get_error_
#define wl_display_get_protocol_error forms::wayland::client.wl_display_get_protocol_error_
#define wl_proxy_marshal_flags forms::wayland::client.wl_proxy_marshal_flags_
#define wl_proxy_add_listener forms::wayland::client.wl_proxy_add_listener_
#define wl_proxy_get_version forms::wayland::client.wl_proxy_get_version_
#define wl_proxy_destroy forms::wayland::client.wl_proxy_destroy_
#define wl_proxy_set_user_data forms::wayland::client.wl_proxy_set_user_data_
#define wl_proxy_get_user_data forms::wayland::client.wl_proxy_get_user_data_
#define wl_log_set_handler_client forms::wayland::client.wl_log_set_handler_client_
#define xkb_context_new forms::wayland::client.xkb_context_new_
#define xkb_context_unref forms::wayland::client.xkb_context_unref_
#define xkb_keymap_new_from_string forms::wayland::client.xkb_keymap_new_from_string_
#define xkb_keymap_unref forms::wayland::client.xkb_keymap_unref_
#define xkb_keymap_key_repeats forms::wayland::client.xkb_keymap_key_repeats_
#define xkb_state_new forms::wayland::client.xkb_state_new_
#define xkb_state_unref forms::wayland::client.xkb_state_unref_
#define xkb_state_update_mask forms::wayland::client.xkb_state_update_mask_
#define xkb_state_key_get_one_sym forms::wayland::client.xkb_state_key_get_one_sym_
#define xkb_keymap_mod_get_index forms::wayland::client.xkb_keymap_mod_get_index_
#define xkb_state_mod_index_is_active forms::wayland::client.xkb_state_mod_index_is_active_
#define xkb_context_set_log_fn forms::wayland::client.xkb_context_set_log_fn_

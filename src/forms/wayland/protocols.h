// Every Wayland declaration the backend uses, in the one order that works:
// the function pointers first, then the protocol headers that wayland-scanner
// wrote at build time (their inline requests call the pointers), then
// libdecor's header, whose own include of the system's protocol header is
// then skipped by its include guard.
#pragma once
#include "forms/wayland/wl_api.h"

#include "wayland-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <libdecor.h>

#define FORMS_DECOR_FUNCTIONS(X)                                                                  \
  X(libdecor_new) X(libdecor_unref) X(libdecor_decorate) X(libdecor_frame_unref)                  \
  X(libdecor_frame_set_title) X(libdecor_frame_set_app_id) X(libdecor_frame_map)                  \
  X(libdecor_frame_commit) X(libdecor_state_new) X(libdecor_state_free)                           \
  X(libdecor_configuration_get_content_size)

namespace forms::wayland {

struct TDecorApi {
#define FORMS_WL_MEMBER(fn) decltype(&::fn) fn##_ = nullptr;
  FORMS_DECOR_FUNCTIONS(FORMS_WL_MEMBER)
#undef FORMS_WL_MEMBER
};
extern TDecorApi decor;

// Loads libdecor, once, for a compositor that draws no decorations itself;
// false if it is not installed (the window then has none).
bool LoadDecorLibrary();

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

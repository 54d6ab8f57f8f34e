// Where the fake shows a surface and at what scale: its outputs (one, or two
// of different scales with the window on the second), viewports and
// fractional scales on request, and subsurfaces, which only libdecor's
// frames use here and whose places and buffers the tests read back.
#include <algorithm>

#include "fakewl/fake.h"
#include "fractional-scale-v1-server-protocol.h"
#include "viewporter-server-protocol.h"
#include "xdg-output-unstable-v1-server-protocol.h"

namespace fakewl {

namespace {

std::size_t plugsBound = 0;  // outputs of PlugOutputs' round that the client has bound

wl_global* Output(int index, int scale, int version = 2) {
  return Global(&wl_output_interface, version, [index, scale](wl_resource* r) {
    fake.outputs.push_back({r, index});
    if (index == 2) ++plugsBound;
    wl_output_send_geometry(r, 1920 * index, 0, 520, 290, WL_OUTPUT_SUBPIXEL_UNKNOWN, "fakewl", "fake",
                            WL_OUTPUT_TRANSFORM_NORMAL);
    wl_output_send_mode(r, WL_OUTPUT_MODE_CURRENT | WL_OUTPUT_MODE_PREFERRED, 1920, 1080, 60000);
    if (wl_resource_get_version(r) >= 2) {
      wl_output_send_scale(r, scale);
      wl_output_send_done(r);
    }
  });
}

// xdg-output's logical size of each output: its mode over its real scale.
void SetUpXdgOutputs() {
  Global(&zxdg_output_manager_v1_interface, 3);
  On("zxdg_output_manager_v1", "get_xdg_output", [](wl_resource*, wl_argument* a) {
    wl_resource* xdg = NewResource(a, 0);
    int index = 0;
    for (const auto& [output, i] : fake.outputs)
      if (output == Object(a, 1)) index = i;
    const int scale120 = index == 0 && fake.options.outputFraction > 0 ? fake.options.outputFraction
                         : index == 0                                  ? 120 * fake.options.scale
                                                                       : 120 * fake.options.secondOutputScale;
    zxdg_output_v1_send_logical_size(xdg, 1920 * 120 / scale120, 1080 * 120 / scale120);
    wl_output_send_done(Object(a, 1));
  });
}

void SetUpViewports() {
  Global(&wp_viewporter_interface, 1);
  On("wp_viewporter", "get_viewport", [](wl_resource*, wl_argument* a) {
    Surface* s = Data<Surface>(Object(a, 1));
    s->viewport = NewResource(a, 0);
    wl_resource_set_user_data(s->viewport, s);
  });
  On("wp_viewport", "set_destination", [](wl_resource* r, wl_argument* a) {
    if (Surface* s = Data<Surface>(r)) {
      s->pendingViewWidth = a[0].i;
      s->pendingViewHeight = a[1].i;
    }
  });
  OnDestroy("wp_viewport", [](wl_resource* r) {
    if (Surface* s = Data<Surface>(r)) {
      s->viewport = nullptr;
      s->pendingViewWidth = s->pendingViewHeight = -1;
    }
  });
  Global(&wp_fractional_scale_manager_v1_interface, 1);
  On("wp_fractional_scale_manager_v1", "get_fractional_scale", [](wl_resource*, wl_argument* a) {
    wl_resource* scale = NewResource(a, 0);
    fake.fractionalScales.push_back(scale);
    for (int scale120 : fake.options.preferredScales)
      wp_fractional_scale_v1_send_preferred_scale(scale, std::uint32_t(scale120));
  });
  OnDestroy("wp_fractional_scale_v1", [](wl_resource* r) { std::erase(fake.fractionalScales, r); });
}

void SetUpSubsurfaces() {
  Global(&wl_subcompositor_interface, 1);
  On("wl_subcompositor", "get_subsurface", [](wl_resource*, wl_argument* a) {
    Surface* s = Data<Surface>(Object(a, 1));
    s->subsurface = NewResource(a, 0);
    s->parent = Data<Surface>(Object(a, 2));
    wl_resource_set_user_data(s->subsurface, s);
  });
  // Applied at once, not at the parent's next commit: the tests read the
  // places only after the frame is drawn.
  On("wl_subsurface", "set_position", [](wl_resource* r, wl_argument* a) {
    if (Surface* s = Data<Surface>(r)) {
      s->x = a[0].i;
      s->y = a[1].i;
    }
  });
  OnDestroy("wl_subsurface", [](wl_resource* r) {
    if (Surface* s = Data<Surface>(r)) {
      s->subsurface = nullptr;
      s->parent = nullptr;
    }
  });
}

}  // namespace

namespace {
bool SendOutput(Surface* s, int index, bool enter) {
  bool sent = false;
  for (const auto& [output, i] : fake.outputs)
    if (s && i == index && wl_resource_get_client(output) == wl_resource_get_client(s->resource)) {
      if (enter)
        wl_surface_send_enter(s->resource, output);
      else
        wl_surface_send_leave(s->resource, output);
      sent = true;
    }
  return sent;
}
}  // namespace

void EnterOutputs(Surface* s) { SendOutput(s, fake.options.secondOutputScale > 0 ? 1 : 0, true); }

bool SendOutput(int index, bool enter) { return SendOutput(Toplevel(), index, enter); }

bool PlugOutputs(int n) {
  // A round's globals are destroyed once the client has bound them all, as
  // it binds every output: a bind to a destroyed global is a protocol error.
  static std::vector<wl_global*> removed;
  if (plugsBound < removed.size()) return false;
  for (wl_global* g : removed) wl_global_destroy(g);
  removed.clear();
  plugsBound = 0;
  for (int i = 0; i < n; ++i) {
    wl_global* g = Output(2, 1, 3);  // version 3: the client can release it
    wl_global_remove(g);
    removed.push_back(g);
  }
  return true;
}

bool SendPreferredBufferScale(int scale) {
  // wl_surface 6's event, where the protocol code this was built with has it.
#ifdef WL_SURFACE_PREFERRED_BUFFER_SCALE_SINCE_VERSION
  Surface* s = Toplevel();
  if (!s || wl_resource_get_version(s->resource) < WL_SURFACE_PREFERRED_BUFFER_SCALE_SINCE_VERSION) return false;
  wl_surface_send_preferred_buffer_scale(s->resource, scale);
  return true;
#else
  (void)scale;
  return false;
#endif
}

void SendPreferredScale(int scale120) {
  fake.options.preferredScales = {scale120};  // and for surfaces made from now on
  for (wl_resource* r : fake.fractionalScales)
    wp_fractional_scale_v1_send_preferred_scale(r, std::uint32_t(scale120));
}

void SetUpScale() {
  Output(0, fake.options.scale);
  if (fake.options.secondOutputScale > 0) Output(1, fake.options.secondOutputScale);
  OnDestroy("wl_output",
            [](wl_resource* r) { std::erase_if(fake.outputs, [r](const auto& o) { return o.first == r; }); });
  SetUpXdgOutputs();
  if (fake.options.fractional) SetUpViewports();
  if (fake.options.subcompositor) SetUpSubsurfaces();
}

}  // namespace fakewl

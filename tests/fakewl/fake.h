// The fake compositor's shared state: what the test asked for, and what the
// one client did, for the test to read back.
#pragma once
#include <wayland-server.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace fakewl {

// Chosen per run on the command line; see Usage() in main.cpp.
struct Options {
  std::string socket = "wayland-fake";
  int scale = 1;
  bool decoration = true, subcompositor = true;
  bool configure = true;  // the first configure, in answer to the initial commit
  bool release = true;    // false: buffers are held until the `release` command
  bool frames = true;     // false: frame callbacks are never done
  bool stopOnAccept = false;
  bool muteAtFirstCommit = false;  // a busy compositor: nothing is sent from then on until `unmute`
  std::string keymap = "us";  // the first keymap; see SendKeymap
  int repeatRate = 25, repeatDelay = 600;
  int compositorVersion = 4;
  bool xdgShell = true;
  bool clientSide = false;    // decorations: the mode every answer names
  bool fractional = false;    // wp_fractional_scale_manager_v1 and wp_viewporter
  std::vector<int> preferredScales;  // sent in turn as each surface's fractional scale is made; 120ths
  int secondOutputScale = 0;  // 0: one output; else a second, where the window is shown
  int outputFraction = 0;     // the first output's real scale in 120ths, as xdg-output's logical size says; 0: its scale
};

// A wl_shm_pool's mapping, shared by the buffers made from it.
struct Mapping {
  ~Mapping();
  void* data = nullptr;
  std::size_t size = 0;
  int fd = -1;
};

struct Buffer {
  wl_resource* resource = nullptr;
  std::shared_ptr<Mapping> pool;
  std::int32_t offset = 0, width = 0, height = 0, stride = 0;
  bool held = false;  // by this compositor: a release is owed
};

struct Surface {
  wl_resource* resource = nullptr;
  wl_resource* xdg = nullptr;       // its xdg_surface
  wl_resource* toplevel = nullptr;  // its xdg_toplevel
  Buffer* pending = nullptr;
  bool attached = false;  // an attach since the last commit (of `pending`, maybe none)
  Buffer* current = nullptr;
  std::vector<wl_resource*> pendingFrames, frames;  // callbacks not done yet
  bool configured = false, mapped = false;
  bool acked = false;  // a configure of its xdg_surface acknowledged
  // Double-buffered state, applied at the commit: wl_surface's buffer scale
  // and the viewport's destination (-1 unset).
  int pendingScale = 1, scale = 1;
  int pendingViewWidth = -1, pendingViewHeight = -1, viewWidth = -1, viewHeight = -1;
  // xdg_toplevel's least and greatest size (0: no limit), double-buffered too.
  int pendingMin[2] = {}, pendingMax[2] = {}, min[2] = {}, max[2] = {};
  // wl_surface.damage_buffer's rectangles (x, y, w, h) since the last commit.
  std::vector<std::array<int, 4>> pendingDamage;
  wl_resource* viewport = nullptr;
  wl_resource* subsurface = nullptr;  // its wl_subsurface, if it is one
  Surface* parent = nullptr;
  int x = 0, y = 0;  // a subsurface's place on its parent
};

// The last wl_pointer.set_cursor.
struct Cursor {
  long count = 0;
  std::uint32_t serial = 0;
  wl_resource* surface = nullptr;
  int hotspotX = 0, hotspotY = 0;
};

// The top-left part of the last buffer committed to the toplevel, copied at
// the commit (large buffers are cut, so a copy stays small).
struct Shown {
  int width = 0, height = 0;          // what was copied
  int fullWidth = 0, fullHeight = 0;  // the buffer's size
  std::vector<std::uint32_t> pixels;
};

struct Fake {
  Options options;
  wl_display* display = nullptr;
  wl_client* client = nullptr;  // the last one to connect
  int clients = 0;
  std::vector<Surface*> surfaces;
  std::vector<Buffer*> buffers;
  std::vector<wl_resource*> wmBases, seats, keyboards, pointers, decorations, fractionalScales;
  std::vector<std::pair<wl_resource*, int>> outputs;  // and which of the outputs each stands for
  // Read back by `state`.
  std::size_t maxLive = 0;
  long commits = 0;
  int attachedWidth = 0, attachedHeight = 0, attachedStride = 0;
  long long attachedPool = 0;
  int maxWidth = 0, maxHeight = 0;      // the largest sides of any buffer attached
  int firstWidth = 0, firstHeight = 0;  // the first buffer attached
  // The window's logical size as first shown, which some compositors (sway) remember as its floating size.
  int firstLogicalWidth = 0, firstLogicalHeight = 0;
  std::uint32_t serial = 0, acked = 0;  // the last configure sent and the last acknowledged
  bool muted = false;  // what is sent to the client waits
  Shown shown;
  // The damage of the last commit of a buffer to the toplevel, in buffer pixels.
  std::vector<std::array<int, 4>> damage;
  Cursor cursor;
  wl_resource* pointerOver = nullptr;   // the surface the pointer is over
  wl_resource* keyboardOver = nullptr;  // the surface the keyboard is on
};
extern Fake fake;

// What a request does beyond the generic part: new objects are made, fds
// closed and destructors destroy before and after it runs (protocol.cpp).
using Request = std::function<void(wl_resource*, wl_argument*)>;
void On(const char* interface, const char* request, Request handler);
// Runs when a resource of `interface` goes, however it goes.
void OnDestroy(const char* interface, std::function<void(wl_resource*)> handler);
// A global whose binding runs `bound` on the new resource.
wl_global* Global(const wl_interface* interface, int version, std::function<void(wl_resource*)> bound = {});
// The resource for a new_id argument, made by the generic part.
wl_resource* NewResource(wl_argument* args, int index);
wl_resource* Object(wl_argument* args, int index);

void SetUpShell();  // shell.cpp: compositor, shm, xdg-shell, decorations
void SetUpSeat();   // seat.cpp
void SetUpScale();  // scale.cpp: outputs, viewports, fractional scales, subsurfaces
Surface* Toplevel();
template <class T>
T* Data(wl_resource* r) {
  return r ? static_cast<T*>(wl_resource_get_user_data(r)) : nullptr;
}
// `states` are xdg_toplevel's; activated is always one of them.
void SendConfigure(int width, int height, const std::vector<std::uint32_t>& states = {});
void SendDecorationMode(bool clientSide);
void SendPreferredScale(int scale120);
// wl_surface.preferred_buffer_scale to the window; false where it cannot be sent.
bool SendPreferredBufferScale(int scale);
void EnterOutputs(Surface* s);  // the output the window is shown on
// The window enters or leaves output `index` (0 or 1); false if there is no such output or window.
bool SendOutput(int index, bool enter);
// A round of outputs plugged in and at once unplugged, `n` of them; the
// last round's are destroyed first. False, doing nothing, while the client
// has yet to bind the last round's.
bool PlugOutputs(int n);
// The pointer over the window, or off it; the event's serial, 0 if none was sent.
std::uint32_t SendPointer(bool enter);
// The seat's events, for the commands.
void SendKeymap(const std::string& variant);
void SendKey(std::uint32_t key, bool pressed);
void SendCapabilities(std::uint32_t caps);
void ReleaseAll();  // every buffer this compositor holds
void EnterKeyboards(Surface* s);
// The keyboard leaves the window, or comes back to it; false if it is there already, or not.
bool SendKeyboard(bool enter);
std::uint32_t Now();  // milliseconds, for event times

}  // namespace fakewl

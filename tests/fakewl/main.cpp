// A fake Wayland compositor for the client's tests: it serves one socket in
// $XDG_RUNTIME_DIR, shows nothing, and is driven by the test through its
// standard input, one command a line, one answer a line on standard output.
// It misbehaves on request, in ways real compositors do or might.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "fakewl/fake.h"
#include "xdg-shell-server-protocol.h"

namespace fakewl {

// Runs the compositor on one thread: a single poll loop takes client requests and command lines in
// turn, so the shared `fake` needs no lock. Options are parsed into `fake.options` before any
// global is made, because the set-up functions read them there. A command then either has the
// senders of the other files emit events or reads back what the request handlers recorded in
// `fake`. A storm is the exception: its command only stores the plan, and the loop carries it out
// and answers later.
Fake fake;

namespace {

const char kUsage[] =
    "usage: fakewl [options]   (commands on standard input; see Command in main.cpp)\n"
    "  --scale=N            the output's scale (1)\n"
    "  --no-decoration      no zxdg_decoration_manager_v1\n"
    "  --no-subcompositor   no wl_subcompositor\n"
    "  --no-configure       never the first configure\n"
    "  --hold-buffers       release buffers only on the `release` command\n"
    "  --no-frames          never finish a frame callback\n"
    "  --stop-on-accept     SIGSTOP itself as the first client connects\n"
    "  --mute-at-first-commit  send nothing after the window's first commit, until `unmute`\n"
    "  --keymap=VARIANT     us, short, nonul, invalid, codes:A,B... or maximum:N (us; seat.cpp)\n"
    "  --repeat=RATE,DELAY  the keyboard's repeat_info (25,600)\n"
    "  --compositor-version=N  wl_compositor's version (4)\n"
    "  --no-xdg-shell       no xdg_wm_base (nor decorations)\n"
    "  --client-side-decoration  every decoration configure says client_side\n"
    "  --fractional[=S,...] wp_fractional_scale_manager_v1 and wp_viewporter; preferred_scale S\n"
    "                       (in 120ths), each in turn, as each surface's fractional scale is made\n"
    "  --second-output=N    a second output, of scale N, where the window is shown\n"
    "  --output-fraction=S  the output's real scale, S 120ths, in xdg-output's logical size\n";

// A run of configures of two sizes in turn, each sent as soon as the client
// has acknowledged the one before: it may draw each size, if it can.
struct Storm {
  // `left` above 0 is what marks a storm as running: the loop then calls StormStep each turn.
  // `sent` picks the size and tells the first configure from later ones.
  int left = 0, sent = 0;
  int sizes[4] = {};
} storm;

// Flushed line by line: stdout on a pipe is block-buffered, and a test waiting for its answer
// would otherwise hang.
void Answer(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// Outputs plugged in and out, `left` more, a round at a time.
struct Plugs {
  int left = 0;
  bool running = false;
} plugs;
constexpr int kPlugsPerRound = 10;

void PlugStep() {
  const int n = std::min(plugs.left, kPlugsPerRound);
  if (!PlugOutputs(n)) return;  // the client has yet to bind the last round's
  plugs.left -= n;
  if (n == 0) {
    plugs.running = false;
    Answer("ok");
  }
}

std::string State() {
  std::size_t held = 0;
  for (const Buffer* b : fake.buffers) held += b->held;
  std::ostringstream out;
  out << "live=" << fake.buffers.size() << " maxlive=" << fake.maxLive << " held=" << held
      << " commits=" << fake.commits << " attached_w=" << fake.attachedWidth
      << " attached_h=" << fake.attachedHeight << " stride=" << fake.attachedStride
      << " pool=" << fake.attachedPool << " max_w=" << fake.maxWidth << " max_h=" << fake.maxHeight
      << " first_w=" << fake.firstWidth << " first_h=" << fake.firstHeight
      << " first_logical_w=" << fake.firstLogicalWidth << " first_logical_h=" << fake.firstLogicalHeight
      << " serial=" << fake.serial << " acked=" << fake.acked << " shown_w=" << fake.shown.fullWidth
      << " shown_h=" << fake.shown.fullHeight << " clients=" << fake.clients
      << " keyboards=" << fake.keyboards.size() << " pointers=" << fake.pointers.size()
      << " outputs=" << fake.outputs.size();
  // The window's surface as last committed.
  const Surface* s = Toplevel();
  out << " buffer_scale=" << (s ? s->scale : 0) << " view_w=" << (s ? s->viewWidth : -1)
      << " view_h=" << (s ? s->viewHeight : -1) << " least_w=" << (s ? s->min[0] : 0)
      << " least_h=" << (s ? s->min[1] : 0) << " greatest_w=" << (s ? s->max[0] : 0)
      << " greatest_h=" << (s ? s->max[1] : 0);
  return out.str();
}

// The last wl_pointer.set_cursor, and what its surface last committed.
std::string CursorState() {
  const Cursor& c = fake.cursor;
  // A null surface, with which a client hides the cursor, gives surface=0, w=0, h=0 and scale=0. A
  // surface without a buffer keeps its id but also shows 0 by 0.
  const Surface* s = Data<Surface>(c.surface);
  const Buffer* b = s ? s->current : nullptr;
  std::ostringstream out;
  out << "count=" << c.count << " serial=" << c.serial
      << " surface=" << (c.surface ? wl_resource_get_id(c.surface) : 0) << " hotspot_x=" << c.hotspotX
      << " hotspot_y=" << c.hotspotY << " w=" << (b ? b->width : 0) << " h=" << (b ? b->height : 0)
      << " scale=" << (s ? s->scale : 0);
  return out.str();
}

// The window's subsurfaces, each as X,Y,WxH: its place and its buffer's size.
std::string Subsurfaces() {
  const Surface* top = Toplevel();
  std::string out = "ok";
  for (const Surface* s : fake.surfaces) {
    // Direct children of the window only. The size is in buffer pixels, not divided by the scale,
    // and is 0x0 with no buffer.
    if (!top || s->parent != top || !s->subsurface) continue;
    out += " " + std::to_string(s->x) + "," + std::to_string(s->y) + "," +
           std::to_string(s->current ? s->current->width : 0) + "x" +
           std::to_string(s->current ? s->current->height : 0);
  }
  return out;
}

// xdg_toplevel's states by name; false for an unknown one.
bool States(std::istringstream& in, std::vector<std::uint32_t>& states) {
  // Reads to the end of the line, so no names at all is a success with no states. On false,
  // `states` may already hold the names before the unknown one.
  for (std::string name; in >> name;) {
    if (name == "maximized") {
      states.push_back(XDG_TOPLEVEL_STATE_MAXIMIZED);
    } else if (name == "fullscreen") {
      states.push_back(XDG_TOPLEVEL_STATE_FULLSCREEN);
    } else if (name == "resizing") {
      states.push_back(XDG_TOPLEVEL_STATE_RESIZING);
    } else if (name == "tiled") {
      // One word stands for all four edges, which the protocol has as separate states.
      for (std::uint32_t t : {XDG_TOPLEVEL_STATE_TILED_LEFT, XDG_TOPLEVEL_STATE_TILED_RIGHT,
                              XDG_TOPLEVEL_STATE_TILED_TOP, XDG_TOPLEVEL_STATE_TILED_BOTTOM})
        states.push_back(t);
    } else {
      return false;
    }
  }
  return true;
}

std::string Pixels(const std::string& path) {
  const Shown& s = fake.shown;
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(s.pixels.data()), std::streamsize(s.pixels.size() * 4));
  // Also catches a failed open, which leaves the stream in error. The file is closed on return,
  // before Command prints the answer, so the test can read it right after.
  if (!f) return "error cannot write " + path;
  return "ok " + std::to_string(s.width) + " " + std::to_string(s.height);
}

void StormStep() {
  // The storm's command is still unanswered here, so a lost client or window has to end it with an
  // error, or the test would wait on.
  if (!fake.client || !Toplevel()) {
    storm.left = 0;
    Answer("error no window");
    return;
  }
  // The first configure waits for nothing; each later one goes only when the last serial sent has
  // come back.
  if (storm.sent > 0 && fake.acked != fake.serial) return;
  // An even `sent` picks W1 H1, an odd one W2 H2: N=3 sends the first size, the second, then the
  // first again.
  const int* size = storm.sizes + (storm.sent % 2) * 2;
  SendConfigure(size[0], size[1]);
  ++storm.sent;
  // Answered when the last configure is sent, not acknowledged. The test can compare this serial
  // with `acked` in `state`.
  if (--storm.left == 0) Answer("ok " + std::to_string(fake.serial));
}

// One command line, answered in one line.
void Command(const std::string& line) {
  std::istringstream in(line);
  std::string c;
  in >> c;
  long long a = 0, b = 0;
  std::string word;
  std::vector<std::uint32_t> states;
  if (c == "configure" && in >> a >> b && States(in, states)) {
    // W H [STATE...]: the toplevel's next size, in logical pixels, and states
    // (maximized, fullscreen, resizing, tiled)
    if (!Toplevel()) return Answer("error no window");
    SendConfigure(int(a), int(b), states);
    Answer("ok " + std::to_string(fake.serial));
  } else if (c == "decoration" && in >> word && (word == "client" || word == "server")) {  // who draws them
    SendDecorationMode(word == "client");
    Answer("ok");
  } else if (c == "preferred" && in >> a) {  // S: wp_fractional_scale_v1's preferred_scale, in 120ths
    SendPreferredScale(int(a));
    // [W H]: and at once a configure of that size, as sway sends the size it
    // first mapped with the scale it tells after the first frame
    if (in >> a >> b) {
      if (!Toplevel()) return Answer("error no window");
      SendConfigure(int(a), int(b), {});
    }
    Answer("ok");
  } else if (c == "buffer-scale" && in >> a) {  // N: wl_surface.preferred_buffer_scale (wl_compositor 6)
    Answer(SendPreferredBufferScale(int(a)) ? "ok" : "error unsupported: no wl_surface 6 here");
  } else if (c == "output" && in >> word >> a && (word == "enter" || word == "leave")) {  // enter|leave N
    Answer(SendOutput(int(a), word == "enter") ? "ok" : "error no such output or window");
  } else if (c == "pointer" && in >> word && (word == "enter" || word == "leave")) {  // the window
    const std::uint32_t serial = SendPointer(word == "enter");
    Answer(serial ? "ok " + std::to_string(serial) : "error no window, or the pointer is there already");
  } else if (c == "keyboard" && in >> word && (word == "enter" || word == "leave")) {  // the window
    Answer(SendKeyboard(word == "enter") ? "ok" : "error no window, or the keyboard is there already");
  } else if (c == "damage") {  // of the last commit of a buffer to the window: X,Y,WxH each
    std::string out = "ok";
    for (const auto& d : fake.damage)
      out += " " + std::to_string(d[0]) + "," + std::to_string(d[1]) + "," + std::to_string(d[2]) + "x" +
             std::to_string(d[3]);
    Answer(out);
  } else if ((c == "stop" || c == "continue") && fake.client) {  // the client, as a suspend would
    pid_t pid = 0;
    wl_client_get_credentials(fake.client, &pid, nullptr, nullptr);
    Answer(pid > 0 && kill(pid, c == "stop" ? SIGSTOP : SIGCONT) == 0 ? "ok" : "error cannot signal it");
  } else if (c == "cursor") {  // the last set_cursor and its surface's buffer
    Answer(CursorState());
  } else if (c == "subsurfaces") {  // the window's: places and buffer sizes
    Answer(Subsurfaces());
  } else if (c == "storm" &&
             in >> storm.left >> storm.sizes[0] >> storm.sizes[1] >> storm.sizes[2] >> storm.sizes[3]) {
    storm.sent = 0;  // N W1 H1 W2 H2; answered when all are sent
  } else if (c == "plug" && in >> plugs.left) {  // N outputs plugged in and out; answered when done
    plugs.running = true;
  } else if ((c == "key" || c == "keydown" || c == "keyup") && in >> a) {  // an evdev code
    if (c != "keyup") SendKey(std::uint32_t(a), true);
    if (c != "keydown") SendKey(std::uint32_t(a), false);
    Answer("ok");
  } else if (c == "keymap" && in >> word) {
    SendKeymap(word);
    Answer("ok");
  } else if (c == "caps" && in >> a) {  // the seat's capabilities
    SendCapabilities(std::uint32_t(a));
    Answer("ok");
  } else if (c == "release") {  // every buffer held
    ReleaseAll();
    Answer("ok");
  } else if (c == "frame") {  // the frame callbacks not done yet
    for (Surface* s : fake.surfaces)
      for (wl_resource* f : std::exchange(s->frames, {})) {
        wl_callback_send_done(f, Now());
        wl_resource_destroy(f);
      }
    Answer("ok");
  } else if (c == "close") {
    Surface* s = Toplevel();
    if (s) xdg_toplevel_send_close(s->toplevel);
    Answer(s ? "ok" : "error no window");
  } else if (c == "error") {  // a protocol error on xdg_wm_base, code 0
    if (!fake.wmBases.empty()) wl_resource_post_error(fake.wmBases.back(), 0, "the test asked for an error");
    Answer(fake.wmBases.empty() ? "error no xdg_wm_base" : "ok");
  } else if (c == "hangup") {
    if (fake.client) wl_client_destroy(fake.client);
    Answer("ok");
  } else if (c == "unmute") {  // what waits is sent
    fake.muted = false;
    Answer("ok");
  } else if (c == "state") {
    Answer(State());
  } else if (c == "pixels" && in >> word) {  // PATH: the shown pixels, 32-bit words, row by row
    Answer(Pixels(word));
  } else {
    Answer("error cannot do: " + line);
  }
}

bool Option(const std::string& arg) {
  auto value = [&](const char* name) -> const char* {
    const std::size_t n = std::strlen(name);
    return arg.compare(0, n, name) == 0 ? arg.c_str() + n : nullptr;
  };
  Options& o = fake.options;
  if (const char* scale = value("--scale=")) {
    o.scale = std::atoi(scale);
  } else if (const char* keymap = value("--keymap=")) {
    o.keymap = keymap;
  } else if (const char* repeat = value("--repeat=")) {
    return std::sscanf(repeat, "%d,%d", &o.repeatRate, &o.repeatDelay) == 2;
  } else if (const char* version = value("--compositor-version=")) {
    o.compositorVersion = std::atoi(version);
  } else if (const char* fraction = value("--output-fraction=")) {
    o.outputFraction = std::atoi(fraction);
  } else if (const char* second = value("--second-output=")) {
    o.secondOutputScale = std::atoi(second);
  } else if (const char* preferred = value("--fractional=")) {
    o.fractional = true;
    std::istringstream list(preferred);
    for (std::string s; std::getline(list, s, ',');) o.preferredScales.push_back(std::atoi(s.c_str()));
  } else if (arg == "--fractional") {
    o.fractional = true;
  } else if (arg == "--no-xdg-shell") {
    o.xdgShell = false;
  } else if (arg == "--client-side-decoration") {
    o.clientSide = true;
  } else if (arg == "--no-decoration") {
    o.decoration = false;
  } else if (arg == "--no-subcompositor") {
    o.subcompositor = false;
  } else if (arg == "--no-configure") {
    o.configure = false;
  } else if (arg == "--hold-buffers") {
    o.release = false;
  } else if (arg == "--no-frames") {
    o.frames = false;
  } else if (arg == "--stop-on-accept") {
    o.stopOnAccept = true;
  } else if (arg == "--mute-at-first-commit") {
    o.muteAtFirstCommit = true;
  } else {
    return false;
  }
  return true;
}

// At namespace scope because libwayland links the listeners themselves into its lists, so they
// must outlive the call that adds them.
wl_listener clientGone, clientCame;

void ClientGone(wl_listener*, void* data) {
  if (fake.client == data) fake.client = nullptr;
}

void ClientCame(wl_listener*, void* data) {
  fake.client = static_cast<wl_client*>(data);
  ++fake.clients;
  clientGone.notify = ClientGone;
  wl_client_add_destroy_listener(fake.client, &clientGone);
  // Stops the whole process with the client connected but none of its requests read, until a
  // SIGCONT.
  if (fake.options.stopOnAccept) raise(SIGSTOP);
}

int Run() {
  fake.display = wl_display_create();
  if (wl_display_add_socket(fake.display, fake.options.socket.c_str()) != 0) {
    std::fprintf(stderr, "fakewl: cannot serve %s in $XDG_RUNTIME_DIR: %s\n", fake.options.socket.c_str(),
                 std::strerror(errno));
    return 1;
  }
  clientCame.notify = ClientCame;
  wl_display_add_client_created_listener(fake.display, &clientCame);
  SetUpShell();
  SetUpSeat();
  SetUpScale();
  Answer("ready " + fake.options.socket);

  wl_event_loop* loop = wl_display_get_event_loop(fake.display);
  std::string input;
  for (;;) {
    pollfd fds[2] = {{0, POLLIN, 0}, {wl_event_loop_get_fd(loop), POLLIN, 0}};
    if (poll(fds, 2, storm.left > 0 || plugs.running ? 1 : -1) < 0 && errno != EINTR) break;
    wl_event_loop_dispatch(loop, 0);
    if (fds[0].revents) {
      char buf[4096];
      const ssize_t n = read(0, buf, sizeof buf);
      if (n <= 0 && !(n < 0 && errno == EINTR)) break;  // the test is gone
      if (n > 0) input.append(buf, std::size_t(n));
      for (std::size_t eol; (eol = input.find('\n')) != std::string::npos;) {
        const std::string line = input.substr(0, eol);
        input.erase(0, eol + 1);
        Command(line);
        if (!fake.muted) wl_display_flush_clients(fake.display);
      }
    }
    if (storm.left > 0) StormStep();
    if (plugs.running) PlugStep();
    if (!fake.muted) wl_display_flush_clients(fake.display);
  }
  wl_display_destroy_clients(fake.display);
  wl_display_destroy(fake.display);
  return 0;
}

}  // namespace
}  // namespace fakewl

int main(int argc, char** argv) {
  // A test that crashes leaves no compositor behind, even a stopped one.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // With the test gone, a write to its pipe then fails instead of killing the process, and Run
  // leaves its loop at the end of input.
  signal(SIGPIPE, SIG_IGN);
  for (int i = 1; i < argc; ++i) {
    if (!fakewl::Option(argv[i])) {
      std::fputs(fakewl::kUsage, stderr);
      return 2;
    }
  }
  return fakewl::Run();
}

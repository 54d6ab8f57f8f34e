// The program on the displays a real desktop has: screens of other depths and
// visuals, started with closed descriptors, a server that never answers, a
// window destroyed by another client, a connection without XKB.
#include "xharness.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <thread>

using namespace e2e;

namespace {

// The 8-bit value of a channel as a visual of that mask holds it: its top
// bits, or on a wider channel the value with its top bits repeated below.
unsigned long ToChannel(std::uint32_t v, unsigned long mask) {
  const int bits = std::popcount(mask);
  const unsigned long c = bits <= 8 ? v >> (8 - bits) : (v << (bits - 8)) | (v >> (16 - bits));
  return c << std::countr_zero(mask);
}

// Empty if the window's pixels, as its visual stores them, are `want` converted to that visual.
std::string CompareInVisual(Display* d, Window w, const Image& want) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a)) return "no window";
  std::ostringstream out;
  if (a.visual->c_class != TrueColor) out << "not a TrueColor visual; ";
  if (a.width != want.width || a.height != want.height)
    return out.str() + "size " + std::to_string(a.width) + "x" + std::to_string(a.height);
  XImage* xi = XGetImage(d, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
  if (!xi) return "XGetImage failed";
  int wrong = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const std::uint32_t rgb = want.at(x, y);
      const unsigned long expected = ToChannel(rgb >> 16 & 0xFF, a.visual->red_mask) |
                                     ToChannel(rgb >> 8 & 0xFF, a.visual->green_mask) |
                                     ToChannel(rgb & 0xFF, a.visual->blue_mask);
      const unsigned long got = XGetPixel(xi, x, y);
      if (got != expected && wrong++ == 0)
        out << "pixel " << x << "," << y << " is " << std::hex << got << " not " << expected << std::dec;
    }
  XDestroyImage(xi);
  if (wrong) out << " (" << wrong << " pixels differ)";
  return out.str();
}

TEST(Display, EveryTrueColorDepthShowsTheExactFrame) {
  struct Screen {
    const char* screen;
    std::vector<std::string> args;
  };
  const Screen screens[] = {
      {"800x600x15", {}}, {"800x600x16", {}}, {"800x600x24", {}}, {"800x600x30", {}},
      {"800x600x24", {"-cc", "5"}},  // a DirectColor default visual; TrueColor ones exist too
  };
  for (const Screen& s : screens) {
    SCOPED_TRACE(std::string(s.screen) + (s.args.empty() ? "" : " -cc 5"));
    XServer x(96, s.screen, s.args);
    Game g(x);
    std::string why;
    for (auto [key, left] : {std::pair{"", 232}, {"Right", 236}}) {
      if (*key) g.Key(key);
      EXPECT_TRUE(WaitFor([&] {
        return (why = CompareInVisual(x.dpy(), g.window(), ExpectedFrame(562, 387, left, 120))).empty();
      })) << why;
    }
    g.Key("F4", {"Alt_L"});
    EXPECT_EQ(g.WaitExit(), 0);
  }
}

TEST(Display, AScreenWithoutATrueColorVisualIsRefusedWithAMessage) {
  // Xvfb's 8-bit screen: PseudoColor by default, and a 3-3-2 TrueColor
  // visual that cannot show the picture.
  XServer x(96, "800x600x8");
  const std::string err = TempFile("eight-bit");
  Process p({SMAYLOKHOD_BINARY}, {"DISPLAY=" + x.name()}, err);
  EXPECT_EQ(p.Wait(5s), 1);
  EXPECT_NE(ReadFile(err).find("needs a TrueColor visual"), std::string::npos) << ReadFile(err);
  std::remove(err.c_str());
}

// The game's window once it is mapped, or 0.
Window WaitForWindow(XServer& x) {
  Window w = 0;
  WaitFor([&] {
    XWindowAttributes a;
    w = FindWindowByClass(x.dpy(), x.root(), "smaylokhod");
    return w && XGetWindowAttributes(x.dpy(), w, &a) && a.map_state == IsViewable;
  });
  return w;
}

// What the window manager sends for the close box.
void SendDeleteWindow(XServer& x, Window w) {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = XInternAtom(x.dpy(), "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = long(XInternAtom(x.dpy(), "WM_DELETE_WINDOW", False));
  XSendEvent(x.dpy(), w, False, NoEventMask, &ev);
  XSync(x.dpy(), False);
}

std::string FdTarget(pid_t pid, int fd) {
  char target[PATH_MAX] = {};
  const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
  const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
  return n > 0 ? std::string(target, std::size_t(n)) : "(closed)";
}

TEST(Startup, WithStandardDescriptorsClosedTheWindowAppearsAndTheConnectionTakesNoneOfThem) {
  struct Case {
    const char* redirections;
    std::vector<int> closed;
  };
  // Only stderr closed is the case that hung: Xlib's warning about the
  // locale went into the X stream.
  const Case cases[] = {{"0<&- 1>&- 2>&-", {0, 1, 2}}, {"2>&-", {2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.redirections);
    XServer x;
    Process p({"sh", "-c", std::string("exec \"$0\" ") + c.redirections, SMAYLOKHOD_BINARY},
              {"DISPLAY=" + x.name(), "LC_ALL=", "LC_CTYPE=UTF-8"});  // a locale Xlib warns about
    const Window w = WaitForWindow(x);
    EXPECT_NE(w, 0u) << "no window; descriptor 2 is " << FdTarget(p.pid(), 2);
    for (int fd : c.closed) EXPECT_EQ(FdTarget(p.pid(), fd), "/dev/null") << "descriptor " << fd;
    if (!w) continue;
    SendDeleteWindow(x, w);
    EXPECT_EQ(p.Wait(5s), 0);
  }
}

// A display of this test's own that a peer serves: an abstract socket named
// as an X server's, which Xlib tries first. The peer accepts the connection
// (the kernel does, before accept) and answers only what it is told to.
class Peer {
 public:
  Peer() {
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    name_ = BindAsDisplay(fd_, 3000 + int(getpid() % 3000));
    listen(fd_, 8);
  }
  ~Peer() {
    if (client_ >= 0) close(client_);
    close(fd_);
  }
  const std::string& name() const { return name_; }
  // True once a client has connected (the kernel holds it until accept).
  bool Connected(std::chrono::milliseconds timeout) {
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, int(timeout.count())) == 1;
  }
  // Takes the connection and sends `bytes`; then says nothing more.
  bool Answer(const std::string& bytes) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 5000) != 1 || (client_ = accept(fd_, nullptr, nullptr)) < 0) return false;
    return write(client_, bytes.data(), bytes.size()) == ssize_t(bytes.size());
  }

 private:
  int fd_ = -1, client_ = -1;
  std::string name_;
};

TEST(Startup, AServerThatNeverAnswersEndsTheProgramWithAMessage) {
  struct Case {
    const char* what;
    std::string answer;  // nothing: the connection is never even taken
    const char* message;
  };
  const Case cases[] = {
      {"silent", "", "does not answer"},
      // "Success", protocol 11.0, and 4 x 65535 more bytes that never come.
      {"a reply cut short", std::string("\x01\x00\x0b\x00\x00\x00\xff\xff", 8), "does not answer"},
      {"garbage", "HTTP/1.1 400 Bad Request\r\n\r\n", "the X display"},
  };
  // All at once: each wait is the program's whole patience.
  std::vector<std::unique_ptr<Peer>> peers;
  std::vector<Process> programs;
  std::vector<std::string> errs;
  for (const Case& c : cases) {
    peers.push_back(std::make_unique<Peer>());
    errs.push_back(TempFile("no-answer"));
    programs.emplace_back(std::vector<std::string>{SMAYLOKHOD_BINARY}, std::vector<std::string>{"DISPLAY=" + peers.back()->name()},
                          errs.back());
    if (!c.answer.empty()) {
      EXPECT_TRUE(peers.back()->Answer(c.answer)) << c.what;
    }
  }
  for (std::size_t i = 0; i < programs.size(); ++i) {
    EXPECT_EQ(programs[i].Wait(15s), 1) << cases[i].what;
    const std::string err = ReadFile(errs[i]);
    EXPECT_NE(err.find(cases[i].message), std::string::npos) << cases[i].what << ": " << err;
    EXPECT_NE(err.find(peers[i]->name()), std::string::npos) << cases[i].what << ": " << err;
    std::remove(errs[i].c_str());
  }
}

// The deadline is the kernel's alarm, whatever the parent did with SIGALRM
// and whoever else sends one.
TEST(Startup, TheDeadlineHoldsWithSigalrmBlockedAndIgnoresOneSentFromOutside) {
  struct Case {
    const char* what;
    bool blocked;                     // SIGALRM blocked in the parent, so across exec
    std::function<void(pid_t)> send;  // a stray SIGALRM, once the game waits on the peer
  };
  const Case cases[] = {
      {"blocked by the parent", true, nullptr},
      {"kill -ALRM", false, [](pid_t pid) { kill(pid, SIGALRM); }},
      {"sigqueue", false, [](pid_t pid) { sigqueue(pid, SIGALRM, sigval{}); }},
      {"kill -ALRM with SIGALRM blocked", true, [](pid_t pid) { kill(pid, SIGALRM); }},
  };
  std::vector<std::unique_ptr<Peer>> peers;
  std::vector<Process> programs;
  std::vector<std::string> errs;
  for (const Case& c : cases) {
    peers.push_back(std::make_unique<Peer>());
    errs.push_back(TempFile("deadline"));
    // posix_spawn hands the starting thread's mask on to the child.
    sigset_t alarmOnly, old;
    sigemptyset(&alarmOnly);
    sigaddset(&alarmOnly, SIGALRM);
    pthread_sigmask(c.blocked ? SIG_BLOCK : SIG_UNBLOCK, &alarmOnly, &old);
    programs.emplace_back(std::vector<std::string>{SMAYLOKHOD_BINARY},
                          std::vector<std::string>{"DISPLAY=" + peers.back()->name()}, errs.back());
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }
  for (std::size_t i = 0; i < programs.size(); ++i) {
    ASSERT_TRUE(peers[i]->Connected(5s)) << cases[i].what;
    if (cases[i].send) cases[i].send(programs[i].pid());
  }
  // Well before the deadline, the stray signals have been handled and ignored.
  std::this_thread::sleep_for(2s);
  for (std::size_t i = 0; i < programs.size(); ++i) {
    EXPECT_FALSE(programs[i].Wait(0ms)) << cases[i].what << ": " << ReadFile(errs[i]);
    EXPECT_EQ(ReadFile(errs[i]), "") << cases[i].what;
  }
  for (std::size_t i = 0; i < programs.size(); ++i) {
    EXPECT_EQ(programs[i].Wait(20s), 1) << cases[i].what;
    const std::string err = ReadFile(errs[i]);
    EXPECT_EQ(err, "smaylokhod: the X display \"" + peers[i]->name() + "\" does not answer (10 s)\n")
        << cases[i].what;
    std::remove(errs[i].c_str());
  }
}

TEST(Desktop, AWindowDestroyedByAnotherClientEndsTheProgramWithOneAndAMessage) {
  XServer x;
  const std::string err = TempFile("destroyed");
  Game g(x, {}, err);
  EXPECT_FACE(g, 232, 120);
  XDestroyWindow(x.dpy(), g.window());
  XSync(x.dpy(), False);
  EXPECT_EQ(g.WaitExit(2s), 1);
  EXPECT_NE(ReadFile(err).find("the window was destroyed by another program"), std::string::npos) << ReadFile(err);
  std::remove(err.c_str());
}

TEST(Desktop, ADestroyNotifyThatAnotherClientSendsChangesNothing) {
  XServer x;
  const std::string err = TempFile("forged-destroy");
  Game g(x, {}, err);
  EXPECT_FACE(g, 232, 120);
  XEvent ev{};
  ev.xdestroywindow.type = DestroyNotify;
  ev.xdestroywindow.event = g.window();
  ev.xdestroywindow.window = g.window();
  XSendEvent(x.dpy(), g.window(), False, StructureNotifyMask, &ev);
  XSync(x.dpy(), False);
  g.Key("Right");  // handled after the forged event
  EXPECT_FACE(g, 236, 120);
  EXPECT_FALSE(g.WaitExit(0ms));
  EXPECT_EQ(ReadFile(err), "");
  std::remove(err.c_str());
}

TEST(Keypad, WithNumLockOffAKeypadArrowMovesTheFaceWhateverIsHeldWithOrWithoutXkb) {
  struct Step {
    const char* key;
    std::vector<std::string> modifiers;
    int x, y;
  };
  const Step steps[] = {
      {"KP_Right", {"Shift_L"}, 236, 120}, {"KP_Down", {"Shift_L"}, 236, 124}, {"KP_Left", {"Control_L"}, 232, 124},
      {"KP_Up", {"Shift_L", "Control_L"}, 232, 120}, {"KP_Right", {}, 236, 120},
  };
  for (bool xkb : {true, false}) {
    SCOPED_TRACE(xkb ? "with XKB" : "XKB_DISABLE=1");
    XServer x;
    Game g(x, xkb ? std::vector<std::string>{} : std::vector<std::string>{"XKB_DISABLE=1"});
    EXPECT_FACE(g, 232, 120);
    for (const Step& s : steps) {
      g.Key(s.key, s.modifiers);
      EXPECT_FACE(g, s.x, s.y) << s.key << " with " << s.modifiers.size() << " modifiers";
    }
    // With NumLock on the keypad's 8, 4, 6 and 2 are digits.
    const unsigned numLock = XkbKeysymToModifiers(x.dpy(), XK_Num_Lock);
    XkbLockModifiers(x.dpy(), XkbUseCoreKbd, numLock, numLock);
    for (KeySym arrow : {XK_KP_Up, XK_KP_Left, XK_KP_Right, XK_KP_Down})
      g.KeyCode(XKeysymToKeycode(x.dpy(), arrow));
    g.Key("Down");  // a key that moves, so the frame shows every earlier key was handled
    EXPECT_FACE(g, 236, 124);
  }
}

}  // namespace

namespace {

// Moves Num_Lock's key from the modifier it is on to Mod3 (Mod2 on a default
// server), as a layout switch may: the server says so with MappingNotify.
void MoveNumLockToMod3(Display* d) {
  const KeyCode numLock = XKeysymToKeycode(d, XK_Num_Lock);
  XModifierKeymap* map = XGetModifierMapping(d);
  for (int m = 0; m < 8; ++m) XDeleteModifiermapEntry(map, numLock, m);
  map = XInsertModifiermapEntry(map, numLock, Mod3MapIndex);
  ASSERT_EQ(XSetModifierMapping(d, map), MappingSuccess);
  XFreeModifiermap(map);
  XSync(d, False);
}

TEST(Keypad, AfterNumLockMovesToAnotherModifierTheKeypadFollowsIt) {
  for (bool xkb : {true, false}) {
    SCOPED_TRACE(xkb ? "with XKB" : "XKB_DISABLE=1");
    XServer x;
    Game g(x, xkb ? std::vector<std::string>{} : std::vector<std::string>{"XKB_DISABLE=1"});
    EXPECT_FACE(g, 232, 120);
    g.Key("KP_Right");  // NumLock's modifier is looked up now, at the first keypad key
    EXPECT_FACE(g, 236, 120);
    MoveNumLockToMod3(x.dpy());
    // NumLock on, now Mod3: Shift gives the keypad's arrows back, as on the desktop.
    XkbLockModifiers(x.dpy(), XkbUseCoreKbd, Mod3Mask, Mod3Mask);
    g.Key("KP_Right", {"Shift_L"});
    EXPECT_FACE(g, 240, 120) << "Shift with NumLock on did not give the arrow";
    // NumLock off: Mod3 now means nothing to the keypad.
    XkbLockModifiers(x.dpy(), XkbUseCoreKbd, Mod3Mask, 0);
    g.Key("KP_Down", {"Shift_L"});
    EXPECT_FACE(g, 240, 124);
  }
}

}  // namespace

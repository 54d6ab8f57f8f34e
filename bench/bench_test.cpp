// Checks of the measurer's pixel comparison, statistics and /proc readings,
// and of the two X11 reference programs' behaviour on a private Xvfb.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>

#include "procinfo.h"
#include "stats.h"
#include "support/process.h"
#include "xsession.h"

namespace {

using namespace std::chrono_literals;

// Exercises the pixel comparison on synthetic buffers, the statistics and /proc readers on known
// or live values, and then two real programs through an X session. The Reference tests share one
// server and session, while each test starts its own process: SetUp waits for the first frame and
// gives the window focus, the test sends keys and polls the window's pixels, and TearDown asks it
// to close and expects exit code 0. Server state such as NumLock therefore carries over between
// tests.
constexpr PixelFormat kXrgb{0xff0000, 0x00ff00, 0x0000ff};

// A 58x59 sprite, grey inside its shown 57x57 and red in the hidden column and rows.
RgbImage make_sprite() {
  RgbImage s{58, 59, std::vector<unsigned char>(58 * 59 * 3)};
  for (int y = 0; y < 59; ++y)
    for (int x = 0; x < 58; ++x) {
      unsigned char* p = &s.rgb[(std::size_t(y) * 58 + x) * 3];
      bool hidden = x >= kShown || y >= kShown;
      // Neighbouring shown pixels differ by 4 in red or green, so a shift of one pixel is caught;
      // 56 * 4 = 224 still fits a byte.
      p[0] = hidden ? 255 : static_cast<unsigned char>(x * 4);
      p[1] = hidden ? 0 : static_cast<unsigned char>(y * 4);
      p[2] = hidden ? 0 : 128;
    }
  return s;
}

// A client area as the server would hold it, drawn by `draw` over white.
std::vector<uint32_t> canvas(const std::function<void(std::vector<uint32_t>&)>& draw) {
  std::vector<uint32_t> px(std::size_t(kClientW) * kClientH, 0xffffff);
  draw(px);
  return px;
}

void blit(std::vector<uint32_t>& px, const RgbImage& s, Point at, int w, int h) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int cx = at.x + x, cy = at.y + y;
      // Drops what falls outside the client area: a face at 540,370 keeps 562 - 540 = 22 columns
      // and 387 - 370 = 17 rows.
      if (cx < 0 || cy < 0 || cx >= kClientW || cy >= kClientH) continue;
      const unsigned char* p = s.at(x, y);
      px[std::size_t(cy) * kClientW + cx] = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
}

struct FrameCase {
  const char* name;
  Point face;                                      // where the frame should show it
  std::function<void(std::vector<uint32_t>&)> draw;  // what the window holds
  std::optional<Point> first_difference;
};

TEST(ExpectedFrame, FindsTheFirstWrongPixel) {
  RgbImage s = make_sprite();
  Point p = kStart;
  const FrameCase cases[] = {
      {"face clipped to 57x57", p, [&](auto& px) { blit(px, s, p, 57, 57); }, std::nullopt},
      {"pad bytes set", p,
       [&](auto& px) {
         blit(px, s, p, 57, 57);
         // Sets the byte above the three channel masks, which compare() has to mask off.
         for (auto& v : px) v |= 0xff000000;
       },
       std::nullopt},
      {"hidden column drawn", p, [&](auto& px) { blit(px, s, p, 58, 57); }, Point{p.x + 57, p.y}},
      {"hidden rows drawn", p, [&](auto& px) { blit(px, s, p, 57, 59); }, Point{p.x, p.y + 57}},
      {"face a pixel to the right", p, [&](auto& px) { blit(px, s, {p.x + 1, p.y}, 57, 57); },
       Point{p.x, p.y}},
      {"face missing", p, [](auto&) {}, Point{p.x, p.y}},
      {"face far outside, white window", {20232, 120}, [](auto&) {}, std::nullopt},
      {"face half outside", {540, 370}, [&](auto& px) { blit(px, s, {540, 370}, 57, 57); },
       std::nullopt},
  };
  ExpectedFrame frame(s, kXrgb);
  for (const auto& c : cases) {
    auto px = canvas(c.draw);
    auto m = frame.compare(px.data(), kClientW, {0, 0, kClientW, kClientH}, c.face);
    ASSERT_EQ(m.has_value(), c.first_difference.has_value()) << c.name;
    if (m) {
      EXPECT_EQ(m->at.x, c.first_difference->x) << c.name;
      EXPECT_EQ(m->at.y, c.first_difference->y) << c.name;
    }
  }
}

TEST(ExpectedFrame, ChecksOnlyTheAreaAsked) {
  RgbImage s = make_sprite();
  ExpectedFrame frame(s, kXrgb);
  Point from = kStart, to{kStart.x + kStep, kStart.y};
  Area a = moved_area(from, to);
  // The face goes from x 232 to 236, so the area is 236 + 57 - 232 = 61 columns wide.
  EXPECT_EQ(a.w, kShown + kStep);
  // Stale pixels outside the moved area are not this check's business.
  auto px = canvas([&](auto& v) {
    blit(v, s, to, 57, 57);
    v[0] = 0;
  });
  // Points at the area's first pixel while rows stay kClientW apart, so the black pixel at 0,0 is
  // never read.
  const uint32_t* origin = px.data() + std::size_t(a.y) * kClientW + a.x;
  EXPECT_FALSE(frame.compare(origin, kClientW, a, to));
  // With the face expected at its old place, the pixel at 232,120 should be sprite but is white.
  EXPECT_TRUE(frame.compare(origin, kClientW, a, from));
}

TEST(Stats, MedianAndNearestRankPercentile) {
  std::vector<double> hundred, five_hundred;
  for (int i = 1; i <= 100; ++i) hundred.push_back(101 - i);  // unsorted on purpose
  for (int i = 1; i <= 500; ++i) five_hundred.push_back(i);
  // By nearest rank, 99% of 100 values is the 99th smallest and of 500 the 495th; a single value
  // is its own percentile.
  EXPECT_EQ(percentile(hundred, 99), 99);
  EXPECT_EQ(percentile(five_hundred, 99), 495);
  EXPECT_EQ(percentile({7}, 99), 7);
  EXPECT_EQ(summarize({4, 1, 3, 2}).median, 2.5);
  Summary s = summarize({5, 1, 9});
  EXPECT_EQ(s.median, 5);
  EXPECT_EQ(s.min, 1);
  EXPECT_EQ(s.max, 9);
}

// Every figure read from /proc is there to read: a misspelt field would read as 0.
TEST(ProcInfo, ReadsItsOwnProcess) {
  const pid_t self = getpid();
  long woken = wakeups(self);
  usleep(1000);  // blocks, so the process is woken once more
  EXPECT_GT(wakeups(self), woken);
  Memory m = memory_of(self);
  EXPECT_GT(m.rss_kib, 0);
  EXPECT_GE(m.hwm_kib, m.rss_kib);
  EXPECT_GT(m.pss_kib, 0);
  // Pss splits shared pages among the processes that map them, so it cannot exceed the resident
  // size.
  EXPECT_LE(m.pss_kib, m.rss_kib);
  EXPECT_GT(m.private_dirty_kib, 0);
  EXPECT_LE(m.private_dirty_kib, m.rss_kib);
  EXPECT_GT(shared_libraries(self), 0);
}

// The reference programs, each run on one shared private X server.
class Reference : public testing::TestWithParam<const char*> {
 protected:
  // Runs once for both programs. The session is built on the server, so it is deleted first.
  static void SetUpTestSuite() {
    server_ = new xtest::XServer(96, "1280x1024x24", {}, "/dev/null");
    session_ = new XSession(*server_);
  }
  static void TearDownTestSuite() {
    delete session_;
    delete server_;
  }

  void SetUp() override {
    process_ = xtest::Process({GetParam()}, server_->ClientEnvironment());
    ASSERT_TRUE(shows(kStart)) << "no first frame";
    // shows() has just found a mapped window, so a deadline that has already passed is enough
    // here.
    session_->focus(*session_->wait_for_map(Clock::now()));
  }

  void TearDown() override {
    if (process_.pid() <= 0) return;
    if (auto w = session_->wait_for_map(Clock::now())) session_->request_close(*w);
    auto code = process_.Wait(5s);
    ASSERT_TRUE(code) << "still running after WM_DELETE_WINDOW";
    EXPECT_EQ(*code, 0);
    session_->settle(20ms, Clock::now() + 2s);
  }

  // Whether the window comes to show the face at `at` within a second.
  bool shows(Point at) {
    ExpectedFrame frame(sprite_, session_->format());
    auto deadline = Clock::now() + 1s;
    // Compares before waiting, since the face may already be there and cause no further damage.
    // Each round looks the window up again; the result is false when no window or no more damage
    // comes before the deadline.
    do {
      auto w = session_->wait_for_map(deadline);
      if (!w) return false;
      int stride;
      const uint32_t* px = session_->read(session_->window(*w), kWhole, &stride);
      if (!frame.compare(px, stride, kWhole, at)) return true;
    } while (session_->wait_damage(deadline));
    return false;
  }

  void tap(unsigned sym) {
    session_->key(sym, true);
    session_->key(sym, false);
    XFlush(session_->dpy());
  }

  static constexpr Area kWhole{0, 0, kClientW, kClientH};
  static inline xtest::XServer* server_;
  static inline XSession* session_;
  RgbImage sprite_ = decode_jpeg_file(BENCH_SPRITE);
  xtest::Process process_;
};

TEST_P(Reference, ArrowsAndKeypadWithNumLockOffMoveFourPixels) {
  struct Step {
    unsigned key;
    std::optional<Point> face;  // where it then is; none for a key that must not move it
  };
  // Each place builds on the one before. The second Num_Lock turns the lock off again, for the
  // keypad step after it and for the next test on the same server.
  const Step steps[] = {
      {XK_Right, Point{236, 120}}, {XK_Down, Point{236, 124}},  {XK_KP_Left, Point{232, 124}},
      {XK_a, std::nullopt},        {XK_Escape, std::nullopt},    {XK_Num_Lock, std::nullopt},
      {XK_KP_Left, std::nullopt},  // with NumLock on, the key types 4
      {XK_Num_Lock, std::nullopt}, {XK_KP_Up, Point{232, 120}},  {XK_Left, Point{228, 120}},
      {XK_Up, Point{228, 116}},
  };
  Point face = kStart;
  for (const Step& s : steps) {
    tap(s.key);
    if (s.face) {
      face = *s.face;
    } else {  // give it time to do something anyway
      // The face is already where shows() will look, so an immediate check could pass before the
      // program had handled the key.
      XSync(session_->dpy(), False);
      session_->settle(50ms, Clock::now() + 1s);
    }
    EXPECT_TRUE(shows(face)) << "after " << XKeysymToString(s.key) << " the face is not at "
                             << face.x << "," << face.y;
  }
}

TEST_P(Reference, RepaintsWhatACoveringWindowHid) {
  // Moves off the start first, so that a repaint at the starting place would not pass.
  tap(XK_Right);
  ASSERT_TRUE(shows({236, 120}));
  Display* d = session_->dpy();
  XSetWindowAttributes a{};
  a.override_redirect = True;
  a.background_pixel = BlackPixel(d, DefaultScreen(d));
  // Spans x 200 to 399 and y 100 to 299, which hides the whole face at x 236 to 292 and y 120 to
  // 176.
  Window cover = XCreateWindow(d, DefaultRootWindow(d), 200, 100, 200, 200, 0, CopyFromParent,
                               InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
  XMapRaised(d, cover);
  XSync(d, False);
  XDestroyWindow(d, cover);
  XSync(d, False);
  EXPECT_TRUE(shows({236, 120}));
}

TEST_P(Reference, AltF4EndsItWithExitCodeZero) {
  session_->key(XK_Alt_L, true);
  tap(XK_F4);
  session_->key(XK_Alt_L, false);
  // tap() flushed before this release was queued; left unsent, Alt would stay down on the shared
  // server.
  XFlush(session_->dpy());
  auto code = process_.Wait(5s);
  ASSERT_TRUE(code) << "still running after Alt+F4";
  EXPECT_EQ(*code, 0);
}

// Index 0 is the first of the Values below. Test names may hold only letters, digits and
// underscores, so the paths themselves cannot serve.
std::string program_name(const testing::TestParamInfo<const char*>& p) {
  return p.index == 0 ? "floor" : "sdl2_game";
}

INSTANTIATE_TEST_SUITE_P(Programs, Reference, testing::Values(FLOOR_PATH, SDL2_GAME_PATH),
                         program_name);

}  // namespace

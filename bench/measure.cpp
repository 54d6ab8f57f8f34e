// Measures the game against reference programs on a private Xvfb: start-up,
// key-to-pixel latency, a key flood, idle cost, memory and size. Programs run
// in turn (A B C A B C ...) so that drift in the machine hits all of them alike;
// each figure is shown beside the first program's (the floor) and as a ratio to it.
#include <X11/keysym.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <thread>
#include <utility>

#include "procinfo.h"
#include "stats.h"
#include "support/process.h"
#include "xsession.h"

namespace {

using namespace std::chrono_literals;

struct Options {
  bool smoke = false;
  std::string sprite = BENCH_SPRITE;
  int rounds = 20, presses = 500, flood = 5000, flood_rounds = 2, idle_rounds = 2;
  std::chrono::milliseconds idle = 5000ms;
  std::vector<std::string> programs;
};

// Row names, in the order the table shows them.
const char* const kRows[] = {
    "start-up to mapped, ms",
    "start-up to drawn, ms",
    "first key to pixel, us",
    "key to pixel p50, us",
    "key to pixel p99, us",
    "flood to final frame, ms",
    "flood damage reports",
    "idle CPU ticks",
    "idle wake-ups",
    "idle damage reports",
    "VmRSS after start, KiB",
    "VmHWM after start, KiB",
    "Pss after start, KiB",
    "Private_Dirty after start, KiB",
    "VmRSS after a flood, KiB",
    "VmHWM after a flood, KiB",
    "VmRSS growth in a 2nd flood, KiB",
    "binary size, KiB",
    "shared libraries mapped",
};

struct Program {
  std::string path, name, wm_class, note, error;
  int runs = 0;
  std::map<std::string, std::vector<double>> rows;
  std::vector<double> latencies;
};

struct RunError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

class Bench {
 public:
  Bench(const Options& o, XSession& s, const ExpectedFrame& f, const xtest::XServer& server)
      : opt_(o), s_(s), frame_(f), env_(server.ClientEnvironment()) {}

  void run(Program& p, int round) {
    win_ = 0;
    try {
      one_run(p, round);
      ++p.runs;
    } catch (const std::exception& e) {
      p.error = "run " + std::to_string(round + 1) + ": " + e.what();
      process_ = xtest::Process();  // killed, if it is still running
      if (win_) s_.wait_for_destroy(win_, Clock::now() + 2s);
    }
  }

 private:
  // Until the program has neither woken nor run for 150 ms in a row: less
  // can end while it is still blocked sending its icon to a busy server.
  static void wait_asleep(pid_t pid, Clock::time_point deadline) {
    std::pair<long, long> before{wakeups(pid), cpu_ticks(pid)};
    while (Clock::now() < deadline) {
      std::this_thread::sleep_for(150ms);
      const std::pair<long, long> now{wakeups(pid), cpu_ticks(pid)};
      if (now == before) return;
      before = now;
    }
  }

  void one_run(Program& p, int round) {
    s_.settle(20ms, Clock::now() + 2s);
    auto t0 = Clock::now();
    process_ = xtest::Process({p.path}, env_);
    const pid_t pid = process_.pid();
    auto w = s_.wait_for_map(t0 + 20s);
    if (!w) throw RunError("no 562x387 window was mapped within 20 s");
    win_ = *w;
    auto mapped = Clock::now();
    at_ = kStart;
    auto drawn = wait_frame(full_, std::nullopt, true, t0 + 20s, "the first frame");
    p.rows["start-up to mapped, ms"].push_back(ms(mapped - t0));
    p.rows["start-up to drawn, ms"].push_back(ms(drawn - t0));
    check_names(p);
    // Memory once the program has gone to sleep: what it keeps, not what it
    // holds for a moment after the first frame (the peak is VmHWM's).
    wait_asleep(pid, Clock::now() + 2s);
    Memory m = memory_of(pid);
    p.rows["VmRSS after start, KiB"].push_back(double(m.rss_kib));
    p.rows["VmHWM after start, KiB"].push_back(double(m.hwm_kib));
    p.rows["Pss after start, KiB"].push_back(double(m.pss_kib));
    p.rows["Private_Dirty after start, KiB"].push_back(double(m.private_dirty_kib));
    if (round == 0) p.rows["shared libraries mapped"] = {double(shared_libraries(pid))};

    s_.focus(win_);
    s_.settle(20ms, Clock::now() + 2s);
    presses(p, ((opt_.presses + opt_.rounds - 1) / opt_.rounds) | 1);
    if (round < opt_.flood_rounds) {
      flood(p, "flood");
      Memory m10 = memory_of(pid);
      p.rows["VmRSS after a flood, KiB"].push_back(double(m10.rss_kib));
      p.rows["VmHWM after a flood, KiB"].push_back(double(m10.hwm_kib));
      flood(p, "second flood");
      long growth = memory_of(pid).rss_kib - m10.rss_kib;
      p.rows["VmRSS growth in a 2nd flood, KiB"].push_back(double(growth));
    }
    if (round < opt_.idle_rounds) idle(p);
    close();
  }

  // Waits until `area` shows the sprite at at_; a cheap `probe` read decides
  // whether the whole area is worth reading.
  Clock::time_point wait_frame(Area area, std::optional<Area> probe, bool check_first,
                               Clock::time_point deadline, const char* what) {
    std::optional<Mismatch> last;
    for (bool check = check_first;; check = false) {
      if (!check && !s_.wait_damage(deadline)) break;
      if (probe && (last = differs(*probe, deadline))) continue;
      if (!(last = differs(area, deadline))) return Clock::now();
    }
    char buf[200] = "no damage was reported";
    if (last)
      std::snprintf(buf, sizeof buf, "pixel %d,%d is #%06x, not #%06x", last->at.x, last->at.y,
                    last->actual, last->expected);
    throw RunError(std::string(what) + " with the face at " + std::to_string(at_.x) + "," +
                   std::to_string(at_.y) + " never showed: " + buf);
  }

  std::optional<Mismatch> differs(Area area, Clock::time_point deadline) {
    // Some programs replace their first window with another (SDL does, for
    // OpenGL); the frame counts in whichever window is shown last.
    if (!s_.has_window(win_)) {
      auto w = s_.wait_for_map(deadline);
      if (!w) throw RunError("the window went away");
      win_ = *w;
    }
    int stride;
    const uint32_t* pixels = s_.read(s_.window(win_), area, &stride);
    return frame_.compare(pixels, stride, area, at_);
  }

  // A wrong _NET_WM_NAME means the window is not the game's; a wrong WM_NAME
  // alone is only noted, since SDL2 writes it in the locale's encoding.
  void check_names(Program& p) {
    if (s_.net_title(win_) != kTitle)
      throw RunError("_NET_WM_NAME '" + s_.net_title(win_) + "' is not the title");
    if (std::string t = s_.title(win_); t != kTitle)
      p.note = "WM_NAME reads '" + t + "', not the title";
    p.wm_class = s_.wm_class(win_);
  }

  // The first press after start-up stands apart: programs load their keymap
  // lazily. Then Left and Right in turn, an odd count, back where it started.
  void presses(Program& p, int n) {
    p.rows["first key to pixel, us"].push_back(press(XK_Right));
    for (int i = 0; i < n; ++i) p.latencies.push_back(press(i % 2 ? XK_Right : XK_Left));
  }

  double press(unsigned sym) {
    Point from = at_;
    at_.x += sym == XK_Left ? -kStep : kStep;
    auto t0 = Clock::now();
    s_.key(sym, true);
    XFlush(s_.dpy());
    auto t1 = wait_frame(moved_area(from, at_), std::nullopt, false, t0 + 5s, "a key press");
    s_.key(sym, false);
    s_.settle(1ms, Clock::now() + 1s);
    return us(t1 - t0);
  }

  void flood(Program& p, const char* what) {
    s_.settle(20ms, Clock::now() + 2s);
    std::vector<std::pair<unsigned, bool>> keys;
    for (unsigned sym : {XK_Right, XK_Left})
      for (int i = 0; i < opt_.flood; ++i) keys.insert(keys.end(), {{sym, true}, {sym, false}});
    keys.insert(keys.end(), {{XK_Down, true}, {XK_Down, false}});
    long before = s_.damage_reports();
    auto t0 = Clock::now();
    std::thread sender = s_.burst(keys);
    Point from = at_;
    at_.y += kStep;
    Clock::time_point t1;
    try {
      t1 = wait_frame(full_, moved_area(from, at_), false, t0 + 60s, what);
    } catch (...) {
      sender.join();
      throw;
    }
    sender.join();
    p.rows["flood to final frame, ms"].push_back(ms(t1 - t0));
    s_.settle(50ms, Clock::now() + 5s);  // paints after the final frame count too
    p.rows["flood damage reports"].push_back(double(s_.damage_reports() - before));
  }

  void idle(Program& p) {
    s_.settle(50ms, Clock::now() + 2s);
    const pid_t pid = process_.pid();
    long ticks = cpu_ticks(pid), woken = wakeups(pid), reports = s_.damage_reports();
    auto end = Clock::now() + opt_.idle;
    while (s_.wait_damage(end)) {
    }
    p.rows["idle CPU ticks"].push_back(double(cpu_ticks(pid) - ticks));
    p.rows["idle wake-ups"].push_back(double(wakeups(pid) - woken));
    p.rows["idle damage reports"].push_back(double(s_.damage_reports() - reports));
  }

  void close() {
    s_.request_close(win_);
    const auto code = process_.Wait(5s);
    if (!code) throw RunError("still running 5 s after WM_DELETE_WINDOW");
    if (*code != 0)
      throw RunError(*code > 0 ? "exit code " + std::to_string(*code)
                               : std::string("killed by ") + strsignal(-*code));
    if (!s_.wait_for_destroy(win_, Clock::now() + 2s)) throw RunError("the window outlived it");
  }

  const Options& opt_;
  XSession& s_;
  const ExpectedFrame& frame_;
  const std::vector<std::string> env_;
  const Area full_{0, 0, kClientW, kClientH};
  xtest::Process process_;
  Window win_ = 0;
  Point at_ = kStart;
};

// Median cost of one XShmGetImage of an area, to read the figures net of it.
double read_cost_us(XSession& s, Area area, int n) {
  std::vector<double> v;
  int stride;
  for (int i = 0; i < n; ++i) {
    auto t0 = Clock::now();
    s.read(TopLevel{}, area, &stride);
    v.push_back(us(Clock::now() - t0));
  }
  return summarize(v).median;
}

std::string number(double v) {
  double a = std::fabs(v);
  char buf[32];
  std::snprintf(buf, sizeof buf, a >= 1000 ? "%.0f" : a >= 10 ? "%.1f" : "%.2f", v);
  return buf;
}

// The medians side by side with each program's ratio to the first's (the
// floor), then each figure's spread over the runs.
void print_table(const std::vector<Program>& programs) {
  auto summary = [](const Program& p, const char* row) -> std::optional<Summary> {
    auto it = p.rows.find(row);
    if (it == p.rows.end() || it->second.empty()) return std::nullopt;
    return summarize(it->second);
  };
  auto column = [](const std::string& head) { return std::max<int>(10, int(head.size())); };
  const std::string& floor = programs[0].name;
  std::printf("\n%-33s", "median");
  for (const auto& p : programs) std::printf(" %*s", column(p.name), p.name.c_str());
  for (std::size_t i = 1; i < programs.size(); ++i) {
    std::string head = programs[i].name + "/" + floor;
    std::printf(" %*s", column(head), head.c_str());
  }
  std::printf("\n");
  for (const char* row : kRows) {
    std::printf("%-33s", row);
    auto base = summary(programs[0], row);
    for (const auto& p : programs) {
      auto s = summary(p, row);
      std::printf(" %*s", column(p.name), s ? number(s->median).c_str() : "-");
    }
    for (std::size_t i = 1; i < programs.size(); ++i) {
      auto s = summary(programs[i], row);
      bool ratio = s && base && base->median > 0;
      std::printf(" %*s", column(programs[i].name + "/" + floor),
                  ratio ? number(s->median / base->median).c_str() : "-");
    }
    std::printf("\n");
  }
  std::printf("\n%-33s", "min .. max");
  for (const auto& p : programs) std::printf(" %21s", p.name.c_str());
  std::printf("\n");
  for (const char* row : kRows) {
    std::printf("%-33s", row);
    for (const auto& p : programs) {
      auto s = summary(p, row);
      std::string spread = s ? number(s->min) + " .. " + number(s->max) : "-";
      std::printf(" %21s", spread.c_str());
    }
    std::printf("\n");
  }
}

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--smoke") {
      o.smoke = true;
      o.rounds = 1;
      o.presses = 4;
      o.flood = 100;
      o.flood_rounds = o.idle_rounds = 1;
      o.idle = 300ms;
    } else if (a == "--sprite" && i + 1 < argc) {
      o.sprite = argv[++i];
    } else if (a == "--rounds" && i + 1 < argc) {
      o.rounds = std::max(1, std::atoi(argv[++i]));
    } else if (a.rfind("--", 0) == 0) {
      throw std::runtime_error("unknown option " + a);
    } else {
      o.programs.push_back(a);
    }
  }
  if (o.programs.empty())
    throw std::runtime_error(
        "usage: measure [--smoke] [--rounds N] [--sprite FILE] FLOOR PROGRAM...\n"
        "  the first program is the one the others are compared with");
  return o;
}

}  // namespace

int main(int argc, char** argv) try {
  XInitThreads();  // the key burst goes out from a second thread
  Options opt = parse(argc, argv);
  std::vector<Program> programs;
  for (const auto& path : opt.programs) {
    Program p;
    p.path = path;
    p.name = path.substr(path.rfind('/') + 1);
    struct stat st;
    if (stat(path.c_str(), &st) != 0) throw std::runtime_error("no program " + path);
    p.rows["binary size, KiB"] = {double(st.st_size) / 1024};
    programs.push_back(std::move(p));
  }
  // The server's keymap compiler's warnings are noise here.
  xtest::XServer server(96, "1280x1024x24", {}, "/dev/null");
  XSession session(server);
  ExpectedFrame frame(decode_jpeg_file(opt.sprite), session.format());
  Bench bench(opt, session, frame, server);

  double full_us = read_cost_us(session, {0, 0, kClientW, kClientH}, opt.smoke ? 10 : 300);
  Area moved = moved_area(kStart, {kStart.x + kStep, kStart.y});
  double moved_us = read_cost_us(session, moved, opt.smoke ? 10 : 300);
  std::printf("Xvfb %s, %d round(s), programs in turn:", server.name().c_str(), opt.rounds);
  for (auto& p : programs) std::printf(" %s", p.name.c_str());
  std::printf("\nflood: %d Right, %d Left and one Down in one burst\n", opt.flood, opt.flood);
  std::printf("measurer's own pixel read (XShmGetImage, median): client area %dx%d %s us, "
              "one move's area %dx%d %s us\n",
              kClientW, kClientH, number(full_us).c_str(), moved.w, moved.h,
              number(moved_us).c_str());
  std::fflush(stdout);

  for (int r = 0; r < opt.rounds; ++r)
    for (auto& p : programs)
      if (p.error.empty()) bench.run(p, r);

  for (auto& p : programs) {
    p.rows["key to pixel p50, us"] = p.latencies;
    if (!p.latencies.empty()) p.rows["key to pixel p99, us"] = {percentile(p.latencies, 99)};
  }
  print_table(programs);
  std::printf("\nidle figures are over %.1f s; CPU ticks are 1/%ld s; damage reports count the\n"
              "times the screen went from unchanged to changed, so paints close together count once\n",
              double(opt.idle.count()) / 1000, sysconf(_SC_CLK_TCK));
  bool ok = true;
  for (auto& p : programs) {
    std::printf("%s: %d run(s) closed with exit code 0, WM_CLASS %s\n", p.name.c_str(), p.runs,
                p.wm_class.c_str());
    if (!p.note.empty()) std::printf("%s: %s\n", p.name.c_str(), p.note.c_str());
    if (!p.error.empty()) {
      std::printf("%s: FAILED %s\n", p.name.c_str(), p.error.c_str());
      ok = false;
    }
  }
  return ok ? 0 : 1;
} catch (const std::exception& e) {
  std::fprintf(stderr, "measure: %s\n", e.what());
  return 2;
}

// The compositors and the game on them, driven through their own tools.
#include "wlharness.h"

#include <png.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace wl {

Sway::Sway(double scale, int width, int height, double secondScale)
    : scale_(scale), width_(width), secondScale_(secondScale), twoOutputs_(secondScale > 0) {
  std::string dir = testing::TempDir() + "smaylokhod-sway-XXXXXX";
  if (!mkdtemp(dir.data())) throw std::runtime_error("mkdtemp");
  dir_ = dir;
  const std::string config = dir_ + "/config";
  std::ofstream out(config);
  out << "xwayland disable\n"
      << "output HEADLESS-1 resolution " << width << "x" << height << " position 0 0 scale " << scale << "\n";
  if (twoOutputs_)
    out << "output HEADLESS-2 resolution " << width << "x" << height << " position " << OutputLeft(1)
        << " 0 scale " << secondScale << "\n";
  out << "for_window [app_id=\".*\"] floating enable\n"
      << "input type:keyboard repeat_delay 300\n"
      << "input type:keyboard repeat_rate 20\n";
  out.close();
  std::vector<std::string> argv = {"sway", "-c", config};
  // sway refuses to run as root: then it runs as nobody, in a folder of its
  // own; root's clients can still reach its socket.
  if (geteuid() == 0) {
    if (chown(dir_.c_str(), 65534, 65534) != 0 || chown(config.c_str(), 65534, 65534) != 0)
      throw std::runtime_error("chown " + dir_);
    argv.insert(argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  }
  sway_ = Process(argv,
                  {"XDG_RUNTIME_DIR=" + dir_, "HOME=" + dir_, "WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1",
                   "WLR_RENDERER=pixman", std::string("WLR_HEADLESS_OUTPUTS=") + (twoOutputs_ ? "2" : "1"),
                   "WAYLAND_DISPLAY", "DISPLAY", "SWAYSOCK"},
                  dir_ + "/sway.log");
  const bool up = WaitFor([&] {
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
      const std::string name = e.path().filename();
      if (name.rfind("wayland-", 0) == 0 && name.find(".lock") == std::string::npos) display_ = name;
      if (name.rfind("sway-ipc.", 0) == 0) ipc_ = e.path();
    }
    if (display_.empty() || ipc_.empty()) return false;
    int code = -1;
    Output({"swaymsg", "-s", ipc_, "-t", "get_outputs"}, {}, &code);
    return code == 0;
  }, 10s);
  if (!up) {
    const std::string log = ReadFile(dir_ + "/sway.log");
    Kill();
    std::filesystem::remove_all(dir_);  // no destructor runs for a constructor that throws
    throw std::runtime_error("sway did not start: " + log);
  }
  // New windows open on the focused output: sway 1.7 focuses the first at
  // start, sway 1.10 the second.
  if (twoOutputs_) Msg({"focus", "output", "HEADLESS-1"});
}

Sway::~Sway() {
  Kill();
  // The error_code overload reports a failed removal without throwing, which in a destructor would
  // end the test program.
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

bool Sway::TellsFractionalScales() {
  // "sway version 1.10.1"
  int major = 0, minor = 0;
  return std::sscanf(Output({"sway", "--version"}).c_str(), "sway version %d.%d", &major, &minor) == 2 &&
         (major > 1 || minor >= 8);
}

void Sway::Kill() {
  sway_.Kill(SIGKILL);
  // Waiting gives sway time to be gone before the destructor removes the folder it writes to.
  sway_.Wait(5s);
}

std::vector<std::string> Sway::ClientEnv() const {
  return {"XDG_RUNTIME_DIR=" + dir_, "WAYLAND_DISPLAY=" + display_, "DISPLAY="};
}

std::string Sway::Msg(const std::vector<std::string>& args) const {
  // Naming the socket keeps a SWAYSOCK in the test's own environment from sending the command to
  // another sway.
  std::vector<std::string> argv = {"swaymsg", "-s", ipc_};
  argv.insert(argv.end(), args.begin(), args.end());
  return Output(argv);
}

// Looks for the process id at every depth of the tree and has jq print seven values, one per line.
// Without a match jq prints nothing, the first getline fails and the result is empty. If several
// nodes match, the first one's lines are used. The client area's place within its container is
// added to the container's own: 100 + 2 gives x = 102.
std::optional<View> Sway::FindView(pid_t pid) const {
  const std::string tree = dir_ + "/tree.json";
  // The temporary stream is destroyed at the end of this statement, so the file is complete before
  // jq opens it.
  std::ofstream(tree) << Msg({"-r", "-t", "get_tree"});
  const std::string filter = ".. | objects | select(.pid? == " + std::to_string(pid) +
                             ") | [.shell, .app_id, .name, .rect.x + .window_rect.x, .rect.y + .window_rect.y,"
                             " .window_rect.width, .window_rect.height] | map(tostring) | join(\"\\n\")";
  std::istringstream in(Output({"jq", "-r", filter, tree}));
  View v;
  std::string x, y, w, h;
  if (!std::getline(in, v.shell) || !std::getline(in, v.appId) || !std::getline(in, v.title) ||
      !std::getline(in, x) || !std::getline(in, y) || !std::getline(in, w) || !std::getline(in, h))
    return std::nullopt;
  v.pid = pid;
  v.x = std::stoi(x);
  v.y = std::stoi(y);
  v.width = std::stoi(w);
  v.height = std::stoi(h);
  return v;
}

Image Sway::Grab(int output) const {
  // A binary PPM: "P6\n<w> <h>\n255\n", then RGB bytes.
  const std::string name = output ? "HEADLESS-2" : "HEADLESS-1";
  const std::string ppm = Output({"grim", "-o", name, "-t", "ppm", "-"}, ClientEnv());
  std::istringstream in(ppm);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  in.get();
  Image img{w, h, std::vector<std::uint32_t>(std::size_t(w) * h)};
  const std::size_t start = std::size_t(in.tellg());
  if (magic != "P6" || max != 255 || ppm.size() < start + img.pixels.size() * 3) return {};
  const auto* p = reinterpret_cast<const unsigned char*>(ppm.data() + start);
  for (std::size_t i = 0; i < img.pixels.size(); ++i, p += 3) img.pixels[i] = (p[0] << 16) | (p[1] << 8) | p[2];
  return img;
}

void Sway::Type(const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {"wtype", "-s", "300"};
  argv.insert(argv.end(), args.begin(), args.end());
  Process p(argv, ClientEnv());
  // Wait gives an empty optional on a timeout, which also differs from 0, so a wtype that hangs is
  // reported like one that fails.
  if (p.Wait(10s) != 0) throw std::runtime_error("wtype failed");
}

Weston::Weston() {
  std::string dir = testing::TempDir() + "smaylokhod-weston-XXXXXX";
  if (!mkdtemp(dir.data())) throw std::runtime_error("mkdtemp");
  dir_ = dir;
  // --debug: the screenshooter protocol is offered only then.
  weston_ = Process({"weston", "--backend=headless-backend.so", "--use-pixman", "--socket=wayland-weston",
                     "--width=1024", "--height=768", "--idle-time=0", "--debug"},
                    {"XDG_RUNTIME_DIR=" + dir_, "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "DISPLAY"},
                    dir_ + "/weston.log");
  // The shell's panel is drawn once weston and its shell client are ready.
  const bool up = WaitFor([&] {
    // The socket's name is fixed on the command line, so no scan is needed, and no screenshot is
    // tried before it exists.
    if (!std::filesystem::exists(dir_ + "/wayland-weston")) return false;
    const Image shot = Grab();
    // The last pixel, at the bottom right, must be opaque: 0xFF202020 >> 24 is 0xFF. The width is
    // tested first because a failed grab has no pixel to look at.
    return shot.width > 0 && (shot.at(shot.width - 1, shot.height - 1) >> 24) == 0xFF;
  }, 10s);
  if (!up) {
    const std::string log = ReadFile(dir_ + "/weston.log");
    weston_.Kill(SIGKILL);
    weston_.Wait(5s);
    std::filesystem::remove_all(dir_);  // no destructor runs for a constructor that throws
    throw std::runtime_error("weston did not start: " + log);
  }
}

Weston::~Weston() {
  // SIGTERM lets weston close down by itself; SIGKILL follows only if it is still running after 5
  // s.
  weston_.Kill(SIGTERM);
  if (!weston_.Wait(5s)) weston_.Kill(SIGKILL);
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::vector<std::string> Weston::ClientEnv() const {
  return {"XDG_RUNTIME_DIR=" + dir_, "WAYLAND_DISPLAY=wayland-weston", "DISPLAY="};
}

Image Weston::Grab() const {
  // It writes wayland-screenshot-<time>.png into its working folder.
  const std::string shots = dir_ + "/shots";
  // Emptying the folder first leaves the new shot as the only file in it, so it can be found
  // without knowing the time in its name.
  std::filesystem::remove_all(shots);
  std::filesystem::create_directory(shots);
  std::vector<std::string> env = ClientEnv();
  env.push_back("SMAYLOKHOD_SHOTS=" + shots);
  int code = -1;
  // The path travels in a variable, so blanks or quotes in it cannot alter the shell command. With
  // exec, the exit code is the tool's own.
  Output({"sh", "-c", "cd \"$SMAYLOKHOD_SHOTS\" && exec weston-screenshooter"}, env, &code);
  if (code != 0) return {};
  std::string file;
  for (const auto& e : std::filesystem::directory_iterator(shots)) file = e.path();
  png_image png{};
  // libpng rejects the structure unless its version is filled in.
  png.version = PNG_IMAGE_VERSION;
  if (file.empty() || !png_image_begin_read_from_file(&png, file.c_str())) return {};
  png.format = PNG_FORMAT_BGRA;  // 0xAARRGGBB words on a little-endian machine
  Image img{int(png.width), int(png.height), std::vector<std::uint32_t>(std::size_t(png.width) * png.height)};
  // A row stride of 0 means rows packed without gaps, which is how the vector was sized.
  if (!png_image_finish_read(&png, nullptr, img.pixels.data(), 0, nullptr)) return {};
  return img;
}

std::optional<Weston::Area> Weston::ClientArea(const Image& shot, int width, int height) {
  auto blank = [&](int x, int y) {
    const std::uint32_t p = shot.at(x, y);
    return (p >> 24) == 0 || p == 0xFFFFFFFF;
  };
  // The length of the run of blank pixels from x, y, stepping by dx, dy.
  auto run = [&](int x, int y, int dx, int dy) {
    int n = 0;
    while (x < shot.width && y < shot.height && blank(x, y)) ++n, x += dx, y += dy;
    return n;
  };
  for (int y = 0; y + height <= shot.height; ++y)
    for (int x = 0; x + width <= shot.width; ++x)
      if (blank(x, y) && (x == 0 || !blank(x - 1, y)) && (y == 0 || !blank(x, y - 1)) &&
          run(x, y, 1, 0) == width && run(x, y, 0, 1) == height)
        return Area{x, y};
  return std::nullopt;
}

namespace {

// The game never starts a process, so a child of the one started is the game
// that a tracer runs (tests/reliability); otherwise the game is that process.
pid_t GamePid(pid_t started) {
  const std::string path =
      "/proc/" + std::to_string(started) + "/task/" + std::to_string(started) + "/children";
  pid_t child = 0;
  return std::ifstream(path) >> child ? child : started;
}

}  // namespace

Game::Game(Sway& sway, std::vector<std::string> env, const std::string& stderrPath) : sway_(sway) {
  std::vector<std::string> all = sway.ClientEnv();
  all.insert(all.end(), env.begin(), env.end());
  process_ = Process({SMAYLOKHOD_BINARY}, all, stderrPath);
  std::optional<View> v;
  if (!WaitFor([&] { return (v = sway_.FindView(GamePid(process_.pid()))) && v->width > 0; }, 10s))
    throw std::runtime_error("the game's window did not appear");
  view_ = *v;
}

void Game::Refresh() {
  if (auto v = sway_.FindView(view_.pid)) view_ = *v;
}

Image Game::Grab() {
  // Where the view is now: sway can still move a new window after it first
  // lists it (down by its title bar, for one), and a resize moves it too.
  Refresh();
  // At a fractional scale the compositor rounds each logical edge to a device pixel.
  const int output = sway_.OutputAt(view_.x);
  const double s = sway_.ScaleOf(output);
  auto device = [s](int logical) { return int(std::lround(logical * s)); };
  const int x = view_.x - sway_.OutputLeft(output);
  return sway_.Grab(output).Crop(device(x), device(view_.y), device(x + view_.width) - device(x),
                                 device(view_.y + view_.height) - device(view_.y));
}

testing::AssertionResult Game::FaceAt(int x, int y, int controlSize, std::chrono::milliseconds timeout) {
  std::string diff;
  // The lambda takes a new screenshot whenever it is called, so a window that moves during the
  // wait is followed.
  if (xtest::WaitForFace([&] { return Grab(); }, x, y, controlSize, timeout, &diff))
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "face not at " << x << "," << y << ": " << diff;
}

}  // namespace wl

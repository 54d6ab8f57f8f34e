#include "wlharness.h"

#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "forms/jpeg.h"

extern char** environ;

namespace wl {

namespace {

// The environment with `env` laid over it, for posix_spawn: NAME=VALUE sets,
// a NAME alone unsets.
std::vector<std::string> Environment(const std::vector<std::string>& env) {
  std::vector<std::string> all;
  for (char** e = environ; *e; ++e) all.emplace_back(*e);
  for (const std::string& kv : env) {
    const std::string key = kv.substr(0, kv.find('=')) + "=";
    std::erase_if(all, [&](const std::string& s) { return s.rfind(key, 0) == 0; });
    if (kv.find('=') != std::string::npos) all.push_back(kv);
  }
  return all;
}

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            posix_spawn_file_actions_t* actions) {
  const std::vector<std::string> envStrings = Environment(env);
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : envStrings) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], actions, nullptr, args.data(), envp.data()) != 0)
    throw std::runtime_error("cannot start " + argv[0]);
  return pid;
}

const Image& SpritePicture() {
  static const Image picture = [] {
    std::ifstream f(SMAYLOKHOD_ASSETS_DIR "sprite.jpg", std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), {});
    forms::TJPEGImage jpeg;
    jpeg.LoadFromStream(bytes);
    const forms::TBitmap& b = jpeg.Bitmap();
    return Image{b.width, b.height, b.pixels};
  }();
  return picture;
}

}  // namespace

Process::Process(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 const std::string& stderrPath) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!stderrPath.empty())
    posix_spawn_file_actions_addopen(&actions, 2, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  try {
    pid_ = Spawn(argv, env, &actions);
  } catch (...) {
    posix_spawn_file_actions_destroy(&actions);
    throw;
  }
  posix_spawn_file_actions_destroy(&actions);
}

Process& Process::operator=(Process&& o) noexcept {
  std::swap(pid_, o.pid_);
  return *this;
}

Process::~Process() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

std::optional<int> Process::Wait(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return std::nullopt;
  int status = 0;
  if (!WaitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, timeout)) return std::nullopt;
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

void Process::Kill(int signal) {
  if (pid_ > 0) kill(pid_, signal);
}

std::string Output(const std::vector<std::string>& argv, const std::vector<std::string>& env, int* code) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  pid_t pid = -1;
  try {
    pid = Spawn(argv, env, &actions);
  } catch (...) {
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    close(fds[1]);
    throw;
  }
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::string out;
  char buf[65536];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR);)
    if (n > 0) out.append(buf, std::size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (code) *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

Image Image::Crop(int x0, int y0, int w, int h) const {
  Image out{w, h, std::vector<std::uint32_t>(std::size_t(w) * h, 0)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (x0 + x >= 0 && y0 + y >= 0 && x0 + x < width && y0 + y < height)
        out.pixels[std::size_t(y) * w + x] = at(x0 + x, y0 + y);
  return out;
}

Sway::Sway(int scale, int width, int height) : scale_(scale) {
  std::string dir = testing::TempDir() + "smaylokhod-sway-XXXXXX";
  if (!mkdtemp(dir.data())) throw std::runtime_error("mkdtemp");
  dir_ = dir;
  const std::string config = dir_ + "/config";
  std::ofstream(config) << "xwayland disable\n"
                        << "output HEADLESS-1 resolution " << width << "x" << height << " scale " << scale << "\n"
                        << "for_window [app_id=\".*\"] floating enable\n"
                        << "input type:keyboard repeat_delay 300\n"
                        << "input type:keyboard repeat_rate 20\n";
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
                   "WLR_RENDERER=pixman", "WAYLAND_DISPLAY", "DISPLAY", "SWAYSOCK"},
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
}

Sway::~Sway() {
  Kill();
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

void Sway::Kill() {
  sway_.Kill(SIGKILL);
  sway_.Wait(5s);
}

std::vector<std::string> Sway::ClientEnv() const {
  return {"XDG_RUNTIME_DIR=" + dir_, "WAYLAND_DISPLAY=" + display_, "DISPLAY="};
}

std::string Sway::Msg(const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {"swaymsg", "-s", ipc_};
  argv.insert(argv.end(), args.begin(), args.end());
  return Output(argv);
}

std::optional<View> Sway::FindView(pid_t pid) const {
  const std::string tree = dir_ + "/tree.json";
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

Image Sway::Grab() const {
  // A binary PPM: "P6\n<w> <h>\n255\n", then RGB bytes.
  const std::string ppm = Output({"grim", "-t", "ppm", "-"}, ClientEnv());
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
    if (!std::filesystem::exists(dir_ + "/wayland-weston")) return false;
    const Image shot = Grab();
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
  std::filesystem::remove_all(shots);
  std::filesystem::create_directory(shots);
  std::vector<std::string> env = ClientEnv();
  env.push_back("SMAYLOKHOD_SHOTS=" + shots);
  int code = -1;
  Output({"sh", "-c", "cd \"$SMAYLOKHOD_SHOTS\" && exec weston-screenshooter"}, env, &code);
  if (code != 0) return {};
  std::string file;
  for (const auto& e : std::filesystem::directory_iterator(shots)) file = e.path();
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (file.empty() || !png_image_begin_read_from_file(&png, file.c_str())) return {};
  png.format = PNG_FORMAT_BGRA;  // 0xAARRGGBB words on a little-endian machine
  Image img{int(png.width), int(png.height), std::vector<std::uint32_t>(std::size_t(png.width) * png.height)};
  if (!png_image_finish_read(&png, nullptr, img.pixels.data(), 0, nullptr)) return {};
  return img;
}

Game::Game(Sway& sway, std::vector<std::string> env, const std::string& stderrPath) : sway_(sway) {
  std::vector<std::string> all = sway.ClientEnv();
  all.insert(all.end(), env.begin(), env.end());
  process_ = Process({SMAYLOKHOD_BINARY}, all, stderrPath);
  std::optional<View> v;
  if (!WaitFor([&] { return (v = sway_.FindView(process_.pid())) && v->width > 0; }, 10s))
    throw std::runtime_error("the game's window did not appear");
  view_ = *v;
}

void Game::Refresh() {
  if (auto v = sway_.FindView(process_.pid())) view_ = *v;
}

Image Game::Grab() const {
  const int s = sway_.scale();
  return sway_.Grab().Crop(view_.x * s, view_.y * s, view_.width * s, view_.height * s);
}

testing::AssertionResult Game::FaceAt(int x, int y, int controlSize, std::chrono::milliseconds timeout) {
  std::string diff;
  const bool ok = WaitFor([&] {
    const Image got = Grab();
    diff = Compare(got, ExpectedFrame(got.width, got.height, x, y, controlSize));
    return diff.empty();
  }, timeout);
  if (ok) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "face not at " << x << "," << y << ": " << diff;
}

Image ExpectedFrame(int width, int height, int x0, int y0, int controlSize) {
  Image img{width, height, std::vector<std::uint32_t>(std::size_t(width) * height, 0xFFFFFF)};
  const Image& pic = SpritePicture();
  for (int y = 0; y < std::min(controlSize, pic.height); ++y)
    for (int x = 0; x < std::min(controlSize, pic.width); ++x) {
      const long long sx = (long long)x0 + x, sy = (long long)y0 + y;
      if (sx >= 0 && sy >= 0 && sx < width && sy < height)
        img.pixels[std::size_t(sy) * width + std::size_t(sx)] = pic.at(x, y);
    }
  return img;
}

std::string Compare(const Image& got, const Image& want) {
  std::ostringstream out;
  if (got.width != want.width || got.height != want.height) {
    out << "size " << got.width << "x" << got.height << ", expected " << want.width << "x" << want.height;
    return out.str();
  }
  int wrong = 0;
  for (int y = 0; y < got.height; ++y)
    for (int x = 0; x < got.width; ++x)
      if (got.at(x, y) != want.at(x, y) && wrong++ == 0)
        out << "pixel " << x << "," << y << " is " << std::hex << got.at(x, y) << " not " << want.at(x, y)
            << std::dec;
  if (wrong) out << " (" << wrong << " pixels differ)";
  return out.str();
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

}  // namespace wl

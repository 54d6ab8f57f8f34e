// Cursor themes as folders of Xcursor files (cursor_theme.h): a header
// ("Xcur", its size, a version, the number of entries), a table of entries
// (type, nominal size, position) and the images each entry points to.
#include "forms/wayland/cursor_theme.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string_view>
#include <utility>

namespace forms::wayland {

namespace {
constexpr std::uint32_t kMagic = 0x72756358;  // "Xcur", little-endian
constexpr std::uint32_t kImageType = 0xfffd0002;
// Of the table, no more entries are read than any arrow needs (its sizes,
// and an animation's frames), nor pictures larger than any cursor is.
constexpr std::uint32_t kMaxEntries = 1024;
constexpr std::uint32_t kMaxSide = 1024;
// Themes followed through Inherits, and how deep.
constexpr std::size_t kMaxThemes = 32;
constexpr int kMaxDepth = 8;
// An index.theme is a few lines; more is read of none.
constexpr std::size_t kMaxIndexBytes = 64 * 1024;

class File {
 public:
  // Non-blocking: a FIFO in place of a file cannot stall the open.
  explicit File(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
    struct stat s = {};
    if (fd_ >= 0 && (fstat(fd_, &s) != 0 || !S_ISREG(s.st_mode))) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~File() {
    if (fd_ >= 0) close(fd_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  bool ok() const { return fd_ >= 0; }
  // Up to `bytes` from `at`, fewer at the file's end: how many.
  std::size_t ReadSome(void* to, std::size_t bytes, std::uint64_t at) const {
    auto* out = static_cast<char*>(to);
    std::size_t got = 0;
    while (got < bytes) {
      const ssize_t n = pread(fd_, out + got, bytes - got, off_t(at + got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += std::size_t(n);
    }
    return got;
  }
  bool Read(void* to, std::size_t bytes, std::uint64_t at) const { return ReadSome(to, bytes, at) == bytes; }
  // Words in the file's byte order, little-endian, as on every machine here.
  bool Words(std::uint32_t* to, std::size_t count, std::uint64_t at) const { return Read(to, count * 4, at); }

 private:
  int fd_;
};

std::vector<std::string> SearchPath() {
  const char* home = std::getenv("HOME");
  const std::string homeDir = home ? home : "";
  std::string path;
  if (const char* set = std::getenv("XCURSOR_PATH")) {
    path = set;
  } else {
    const char* data = std::getenv("XDG_DATA_HOME");
    path = (data && *data ? std::string(data) : homeDir + "/.local/share") +
           "/icons:~/.icons:/usr/share/icons:/usr/share/pixmaps:~/.cursors:/usr/share/cursors/xorg-x11";
  }
  std::vector<std::string> folders;
  for (std::size_t at = 0; at <= path.size();) {
    const std::size_t colon = std::min(path.find(':', at), path.size());
    std::string folder = path.substr(at, colon - at);
    if (folder.rfind('~', 0) == 0) folder = home ? homeDir + folder.substr(1) : "";
    if (!folder.empty()) folders.push_back(std::move(folder));
    at = colon + 1;
  }
  return folders;
}

// The themes an index.theme's Inherits line names, if it has one.
std::optional<std::vector<std::string>> Inherits(const std::string& path) {
  const File file(path);
  if (!file.ok()) return std::nullopt;
  std::string text(kMaxIndexBytes, '\0');
  text.resize(file.ReadSome(text.data(), text.size(), 0));
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t eol = std::min(text.find('\n', at), text.size());
    const std::string_view line(text.data() + at, eol - at);
    at = eol + 1;
    if (line.rfind("Inherits", 0) != 0) continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::vector<std::string> themes;
    std::string name;
    for (char c : line.substr(eq + 1)) {
      if (c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\r') {
        if (!name.empty()) themes.push_back(std::exchange(name, {}));
      } else {
        name += c;
      }
    }
    if (!name.empty()) themes.push_back(name);
    return themes;
  }
  return std::nullopt;
}

struct Walk {
  explicit Walk(int arrowSize) : size(arrowSize) {}
  const std::vector<std::string> folders = SearchPath();
  std::set<std::string> seen;
  int size;
  TCursorSearch result;

  // False once the search is over: found, or given up.
  bool Theme(const std::string& theme, int depth) {
    // No path out of the folders, and no loop: each theme is looked in once.
    if (theme.empty() || theme.find('/') != std::string::npos || theme == "." || theme == "..") return true;
    if (depth > kMaxDepth || seen.size() >= kMaxThemes || !seen.insert(theme).second) return true;
    for (const std::string& folder : folders) {
      struct stat s = {};
      if (stat((folder + "/" + theme).c_str(), &s) == 0 && S_ISDIR(s.st_mode)) result.noTheme = false;
      for (const char* name : {"left_ptr", "default"}) {
        const std::string file = folder + "/" + theme + "/cursors/" + name;
        if (access(file.c_str(), F_OK) != 0) continue;
        result.arrow = ReadCursorFile(file, size);
        return false;  // the theme's arrow, or trouble with it: either way the end
      }
    }
    // As the cursor library has it: the first index.theme that names what it
    // inherits says it for the theme.
    for (const std::string& folder : folders) {
      const auto inherits = Inherits(folder + "/" + theme + "/index.theme");
      if (!inherits) continue;
      for (const std::string& parent : *inherits)
        if (!Theme(parent, depth + 1)) return false;
      break;
    }
    return true;
  }
};
}  // namespace

std::optional<TCursorImage> ReadCursorFile(const std::string& path, int size) {
  const File file(path);
  std::uint32_t header[4];
  if (!file.ok() || !file.Words(header, 4, 0) || header[0] != kMagic || header[1] < 16) return std::nullopt;
  const std::uint32_t count = std::min(header[3], kMaxEntries);
  std::vector<std::uint32_t> table(std::size_t(count) * 3);
  if (count == 0 || !file.Words(table.data(), table.size(), header[1])) return std::nullopt;
  // The nominal size nearest the one asked for, and its first image.
  std::optional<std::uint32_t> best, position;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t type = table[i * 3], nominal = table[i * 3 + 1];
    if (type != kImageType) continue;
    const auto distance = [size](std::uint32_t n) { return std::abs(std::int64_t(n) - size); };
    if (!best || distance(nominal) < distance(*best)) {
      best = nominal;
      position = table[i * 3 + 2];
    }
  }
  if (!position) return std::nullopt;
  // header size, type, nominal size, version, width, height, hotspot x and y, delay
  std::uint32_t chunk[9];
  if (!file.Words(chunk, 9, *position) || chunk[0] < 36 || chunk[1] != kImageType) return std::nullopt;
  const std::uint32_t width = chunk[4], height = chunk[5], x = chunk[6], y = chunk[7];
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide || x > width || y > height)
    return std::nullopt;
  TCursorImage image;
  image.width = int(width);
  image.height = int(height);
  image.hotspotX = int(x);
  image.hotspotY = int(y);
  image.pixels.resize(std::size_t(width) * height);
  if (!file.Words(image.pixels.data(), image.pixels.size(), std::uint64_t(*position) + chunk[0]))
    return std::nullopt;
  return image;
}

TCursorSearch FindArrow(const char* theme, int size) {
  Walk walk(size);
  walk.Theme(theme && *theme ? theme : "default", 0);
  return walk.result;
}

}  // namespace forms::wayland

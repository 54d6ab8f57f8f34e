// Screen reads through MIT-SHM, for a reader that reads the same areas many
// times a second (the benchmark): the server writes the pixels straight into
// memory shared with us, with no copy through the connection. Needs a 32-bit
// pixel screen and a server on this machine.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

namespace xtest {

class ShmReader {
 public:
  explicit ShmReader(Display* dpy);
  ~ShmReader();
  ShmReader(const ShmReader&) = delete;
  ShmReader& operator=(const ShmReader&) = delete;

  // The pixels of the w x h area at x, y of the root window, whatever window
  // shows there and whatever its depth; rows are *stride pixels apart. They
  // stay valid until the next read of an area of the same size.
  const std::uint32_t* Read(int x, int y, int w, int h, int* stride);

 private:
  struct Image;
  Display* dpy_;
  std::map<std::pair<int, int>, std::unique_ptr<Image>> images_;
};

}  // namespace xtest

// MIT-SHM images, one per area size, attached once and reused.
#include "support/shm_reader.h"

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/shm.h>

#include <stdexcept>

namespace xtest {

// Each Image ties an XImage to a System V segment attached by this process and by the X server.
// Read looks it up by width and height, makes it on first use and has the server overwrite it, so
// an earlier pointer for that size shows the new pixels. Images detach through the display when
// the reader goes, so the display must still be open then.
struct ShmReader::Image {
  Image(Display* d, int w, int h) : dpy(d) {
    const int s = DefaultScreen(d);
    img = XShmCreateImage(d, DefaultVisual(d, s), unsigned(DefaultDepth(d, s)), ZPixmap, nullptr, &seg,
                          unsigned(w), unsigned(h));
    if (!img || img->bits_per_pixel != 32) throw std::runtime_error("need a 32-bit pixel screen");
    seg.shmid = shmget(IPC_PRIVATE, std::size_t(img->bytes_per_line) * h, IPC_CREAT | 0600);
    seg.shmaddr = img->data = static_cast<char*>(shmat(seg.shmid, nullptr, 0));
    seg.readOnly = False;
    XShmAttach(d, &seg);
    // XShmAttach only queues a request; the server has to have attached before the segment is
    // marked for removal.
    XSync(d, False);
    shmctl(seg.shmid, IPC_RMID, nullptr);  // goes away once both sides detach
  }
  ~Image() {
    XShmDetach(dpy, &seg);
    shmdt(seg.shmaddr);
    img->data = nullptr;  // not XDestroyImage's to free
    XDestroyImage(img);
  }
  Display* dpy;
  XShmSegmentInfo seg{};
  XImage* img;
};

ShmReader::ShmReader(Display* dpy) : dpy_(dpy) {
  if (!XShmQueryExtension(dpy)) throw std::runtime_error("the X server lacks MIT-SHM");
}

ShmReader::~ShmReader() = default;

const std::uint32_t* ShmReader::Read(int x, int y, int w, int h, int* stride) {
  auto& slot = images_[{w, h}];
  if (!slot) slot = std::make_unique<Image>(dpy_, w, h);
  XShmGetImage(dpy_, DefaultRootWindow(dpy_), slot->img, x, y, AllPlanes);
  *stride = slot->img->bytes_per_line / 4;
  return reinterpret_cast<const std::uint32_t*>(slot->img->data);
}

}  // namespace xtest

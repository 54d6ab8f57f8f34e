// The fake's seat: one keyboard, its keymap (sound or broken on request),
// its repeat setting, and the keys a test presses; a pointer that comes
// over the window and leaves it, and the cursor the client sets for it.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <stdexcept>

#include "fakewl/fake.h"
#include "support/us_keymap.h"

namespace fakewl {

namespace {

std::uint32_t capabilities = WL_SEAT_CAPABILITY_KEYBOARD | WL_SEAT_CAPABILITY_POINTER;

// `variant`'s bytes and the size announced with them:
//   us       the keymap and its NUL;
//   short    a descriptor that holds only about half of what is announced;
//   nonul    the keymap padded with blanks to whole pages, with no NUL;
//   invalid  text that is no keymap;
//   codes:A,B,...    a small keymap of keys at XKB codes A, B... (the first is Left);
//   maximum:N        the same with a key at 113 and a declared maximum of N.
std::string SmallKeymap(const std::string& codes, const std::string& maximum) {
  std::string keys, symbols;
  std::size_t n = 0;
  for (std::size_t at = 0; at < codes.size(); ++n) {
    const std::size_t comma = std::min(codes.find(',', at), codes.size());
    keys += " <K" + std::to_string(n) + "> = " + codes.substr(at, comma - at) + ";";
    symbols += " key <K" + std::to_string(n) + "> { [ " + (n == 0 ? "Left" : "a") + " ] };";
    at = comma + 1;
  }
  return "xkb_keymap { xkb_keycodes \"t\" {" + (maximum.empty() ? "" : " maximum = " + maximum + ";") + keys +
         " }; xkb_types \"t\" { }; xkb_compat \"t\" { }; xkb_symbols \"t\" {" + symbols + " }; };";
}

void SendKeymapTo(wl_resource* keyboard, const std::string& variant) {
  std::string bytes = support::UsKeymap();
  std::uint32_t size = std::uint32_t(bytes.size() + 1);
  if (variant.rfind("codes:", 0) == 0 || variant.rfind("maximum:", 0) == 0) {
    const bool codes = variant[0] == 'c';
    const std::string value = variant.substr(variant.find(':') + 1);
    bytes = SmallKeymap(codes ? value : "113", codes ? "" : value) + '\0';
    size = std::uint32_t(bytes.size());
  } else if (variant == "us") {
    bytes.push_back('\0');
  } else if (variant == "short") {
    // Cut at a page's end, so that reading on past it faults.
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    bytes.resize(bytes.size() / 2 / page * page);
  } else if (variant == "nonul") {
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    bytes.resize((bytes.size() + page - 1) / page * page, ' ');
    size = std::uint32_t(bytes.size());
  } else {
    bytes = std::string("this is not a keymap {") + '\0';
    size = std::uint32_t(bytes.size());
  }
  const int fd = memfd_create("fakewl-keymap", MFD_CLOEXEC);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
    throw std::runtime_error("cannot write a keymap");
  wl_keyboard_send_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, size);
  close(fd);  // the event carries a copy of it
}

void Enter(wl_resource* keyboard, Surface* s) {
  wl_array keys;
  wl_array_init(&keys);
  const std::uint32_t serial = wl_display_next_serial(fake.display);
  wl_keyboard_send_enter(keyboard, serial, s->resource, &keys);
  wl_keyboard_send_modifiers(keyboard, serial, 0, 0, 0, 0);
}

}  // namespace

std::uint32_t Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return std::uint32_t(t.tv_sec * 1000 + t.tv_nsec / 1'000'000);
}

void SendKeymap(const std::string& variant) {
  fake.options.keymap = variant;  // and for keyboards made from now on
  for (wl_resource* k : fake.keyboards) SendKeymapTo(k, variant);
}

void SendKey(std::uint32_t key, bool pressed) {
  const std::uint32_t state = pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED;
  for (wl_resource* k : fake.keyboards)
    wl_keyboard_send_key(k, wl_display_next_serial(fake.display), Now(), key, state);
}

void SendCapabilities(std::uint32_t caps) {
  capabilities = caps;
  for (wl_resource* s : fake.seats) wl_seat_send_capabilities(s, caps);
}

std::uint32_t SendPointer(bool enter) {
  Surface* s = Toplevel();
  wl_resource* surface = enter ? (s ? s->resource : nullptr) : fake.pointerOver;
  if (!surface || (enter && fake.pointerOver)) return 0;
  fake.pointerOver = enter ? surface : nullptr;
  const std::uint32_t serial = wl_display_next_serial(fake.display);
  for (wl_resource* p : fake.pointers) {
    if (wl_resource_get_client(p) != wl_resource_get_client(surface)) continue;
    if (enter)
      wl_pointer_send_enter(p, serial, surface, wl_fixed_from_int(10), wl_fixed_from_int(10));
    else
      wl_pointer_send_leave(p, serial, surface);
    if (wl_resource_get_version(p) >= WL_POINTER_FRAME_SINCE_VERSION) wl_pointer_send_frame(p);
  }
  return serial;
}

void EnterKeyboards(Surface* s) {
  fake.keyboardOver = s->resource;
  for (wl_resource* k : fake.keyboards)
    if (wl_resource_get_client(k) == wl_resource_get_client(s->resource)) Enter(k, s);
}

bool SendKeyboard(bool enter) {
  Surface* s = Toplevel();
  if (!s || !s->mapped || (fake.keyboardOver != nullptr) == enter) return false;
  if (enter) {
    EnterKeyboards(s);
    return true;
  }
  const std::uint32_t serial = wl_display_next_serial(fake.display);
  for (wl_resource* k : fake.keyboards)
    if (wl_resource_get_client(k) == wl_resource_get_client(fake.keyboardOver))
      wl_keyboard_send_leave(k, serial, fake.keyboardOver);
  fake.keyboardOver = nullptr;
  return true;
}

void SetUpSeat() {
  support::UsKeymap();  // fails now rather than at the first keyboard
  Global(&wl_seat_interface, 5, [](wl_resource* r) {
    fake.seats.push_back(r);
    wl_seat_send_capabilities(r, capabilities);
    if (wl_resource_get_version(r) >= WL_SEAT_NAME_SINCE_VERSION) wl_seat_send_name(r, "seat0");
  });
  OnDestroy("wl_seat", [](wl_resource* r) { std::erase(fake.seats, r); });
  On("wl_seat", "get_keyboard", [](wl_resource*, wl_argument* a) {
    wl_resource* k = NewResource(a, 0);
    fake.keyboards.push_back(k);
    SendKeymapTo(k, fake.options.keymap);
    if (wl_resource_get_version(k) >= WL_KEYBOARD_REPEAT_INFO_SINCE_VERSION)
      wl_keyboard_send_repeat_info(k, fake.options.repeatRate, fake.options.repeatDelay);
    Surface* s = Toplevel();
    if (s && s->mapped && s->resource == fake.keyboardOver &&
        wl_resource_get_client(s->resource) == wl_resource_get_client(k))
      Enter(k, s);
  });
  OnDestroy("wl_keyboard", [](wl_resource* r) { std::erase(fake.keyboards, r); });
  On("wl_seat", "get_pointer",
     [](wl_resource*, wl_argument* a) { fake.pointers.push_back(NewResource(a, 0)); });
  OnDestroy("wl_pointer", [](wl_resource* r) { std::erase(fake.pointers, r); });
  On("wl_pointer", "set_cursor", [](wl_resource*, wl_argument* a) {
    Cursor& c = fake.cursor;
    ++c.count;
    c.serial = a[0].u;
    c.surface = Object(a, 1);
    c.hotspotX = a[2].i;
    c.hotspotY = a[3].i;
  });
}

}  // namespace fakewl

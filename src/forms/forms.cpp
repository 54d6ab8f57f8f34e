// TForm: settings, controls, the invalid region and painting.
#include "forms/forms.h"

#include <algorithm>
#include <string>

#include "forms/description.h"
#include "forms/errors.h"
#include "forms/scaling.h"

namespace forms {

namespace {
// One band of a paint is at most this many pixels: the buffer stays small
// however large the window grows.
constexpr std::int64_t kBandPixels = 64 * 1024;
}  // namespace

TForm::TForm(TComponent* owner) : TComponent(owner) {}

TForm::~TForm() {
  // Controls refer back to the form: free them while it is whole.
  DestroyComponents();
  window_.reset();
}

TApplication* TForm::Application() const { return dynamic_cast<TApplication*>(Owner()); }

TPlatform& TForm::Platform() const {
  TApplication* app = Application();
  if (!app) throw EFormsError("a form must be owned by an application");
  return app->Platform();
}

void TForm::ReadDescription() {
  std::string name = ClassInfo().name;
  for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
  const auto bytes = LoadResourceBytes(name);
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  ReadComponent(*this, text, "window description " + name);
}

void TForm::Loaded() { ScaleForm(*this, Platform()); }

void TForm::Show() {
  if (window_) return;
  TWindowParams p;
  p.caption = Caption;
  // No system makes a window without a client area, and none one larger than this.
  p.clientWidth = std::clamp(ClientWidth, 1, kMaxClientSide);
  p.clientHeight = std::clamp(ClientHeight, 1, kMaxClientSide);
  p.background = ColorToPixel(Color);
  p.sizeable = BorderStyle == bsSizeable;
  p.systemMenu = (BorderIcons & biSystemMenu) != 0;
  p.minimize = (BorderIcons & biMinimize) != 0;
  p.maximize = (BorderIcons & biMaximize) != 0;
  TApplication* app = Application();
  p.appWindow = app && app->MainFormOnTaskBar && app->MainForm() == this;
  firstFrameShown_ = false;
  windowBackground_ = p.background;
  window_ = Platform().OpenWindow(*this, p);
  window_->Show();
}

void TForm::Close() {
  TApplication* app = Application();
  if (!app || app->MainForm() != this) return;
  app->Terminate();
  if (window_) window_->Closed();
}

void TForm::InvalidateRect(const TRect& r) {
  if (!window_) return;
  const TRect clipped = Intersect(r, TRect{0, 0, ClientWidth, ClientHeight});
  if (clipped.IsEmpty()) return;
  invalid_.Add(clipped);
  window_->RequestPaint(clipped);
}

void TForm::InvalidateOverBackground(const TRect& area) {
  // The system has filled `area` with the window's background. While that is
  // still the form's colour, the full composition would differ from it only
  // where controls are, so only they are drawn again.
  if (ColorToPixel(Color) != windowBackground_) {
    InvalidateRect(area);
    return;
  }
  for (TControl* c : controls_)
    if (c->Visible()) InvalidateRect(Intersect(c->BoundsRect(), area));
}

void TForm::Invalidate() { InvalidateRect({0, 0, ClientWidth, ClientHeight}); }

void TForm::RemoveControl(TControl& c) {
  InvalidateRect(c.BoundsRect());
  std::erase(controls_, &c);
}

bool TForm::FocusNavigate(Word key, TShiftState) {
  // Tab and the arrow keys would move the focus between controls that can
  // take it. There is nothing to move to unless such a control exists.
  const bool navigation = key == VK_TAB || (key >= VK_LEFT && key <= VK_DOWN);
  if (!navigation) return false;
  return std::any_of(controls_.begin(), controls_.end(),
                     [](TControl* c) { return c->Visible() && c->CanFocus(); });
}

void TForm::PaintInvalid() {
  if (!window_ || invalid_.IsEmpty()) return;
  const std::uint32_t background = ColorToPixel(Color);
  // One band's buffer for this paint only: a game's paint is small, and a
  // buffer kept from a large one would stay dirty for nothing.
  std::vector<std::uint32_t> scratch;
  for (const TRect& r : invalid_.Rects()) {
    const std::int64_t rows = std::max<std::int64_t>(1, kBandPixels / r.Width());
    for (std::int64_t top = r.Top; top < r.Bottom; top += rows) {
      const TRect band{r.Left, top, r.Right, std::min(r.Bottom, top + rows)};
      int stride = 0;
      std::uint32_t* pixels = window_->BandTarget(band, stride);
      if (!pixels) {
        scratch.resize(std::size_t(band.Width() * band.Height()));
        pixels = scratch.data();
        stride = int(band.Width());
      }
      TCanvas canvas(pixels, stride, band);
      canvas.FillRect(band, background);
      for (TControl* c : controls_) {
        const TRect bounds = c->BoundsRect();
        if (!c->Visible() || Intersect(bounds, band).IsEmpty()) continue;
        canvas.SetOrigin(bounds.Left, bounds.Top);
        canvas.SetClip(bounds);
        c->Paint(canvas);
      }
      window_->Present(band, pixels, stride);
    }
  }
  invalid_.Clear();
  window_->EndPaint();
  if (!firstFrameShown_) {
    firstFrameShown_ = true;
    window_->AfterFirstFrame();
  }
}

}  // namespace forms

// The input layer: backends hand their translated events to these functions,
// and only these call a form's event handlers.
#include "forms/input.h"

#include <algorithm>

#include "forms/forms.h"
#include "forms/scaling.h"

namespace forms {

void InputKeyDown(TForm& form, Word key, TShiftState shift) {
  if (form.FocusNavigate(key, shift)) return;
  if (form.OnKeyDown) form.OnKeyDown(&form, key, shift);
  // A key the handler cleared is done with. The system's own default
  // processing, where it has one, does the rest; elsewhere Alt+F4 asks to
  // close, as a window manager that does not take the key itself would.
  if (key == 0 || !form.window_ || form.window_->DefaultKeyDown(key, shift)) return;
  if (key == VK_F4 && shift.Contains(ssAlt)) InputCloseRequest(form);
}

void InputExpose(TForm& form, const TRect& area, bool backgroundDrawn) {
  if (backgroundDrawn)
    form.InvalidateOverBackground(area);
  else
    form.InvalidateRect(area);
}

void InputResize(TForm& form, int clientWidth, int clientHeight) {
  // Controls keep their place: they are anchored to the left and top edges.
  // Newly uncovered parts arrive as exposes.
  form.ClientWidth = std::max(0, clientWidth);
  form.ClientHeight = std::max(0, clientHeight);
  // A paint still pending from before a shrink must not reach outside the
  // smaller client area.
  form.invalid_.Clip({0, 0, form.ClientWidth, form.ClientHeight});
}

void InputDensity(TForm& form, int pixelsPerInch) {
  ScaleForm(form, form.Platform(), pixelsPerInch);
  form.invalid_.Clip({0, 0, form.ClientWidth, form.ClientHeight});
  form.Invalidate();
}

void InputCloseRequest(TForm& form) { form.Close(); }

void InputPaint(TForm& form) { form.PaintInvalid(); }

}  // namespace forms

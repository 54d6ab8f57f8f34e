// The input layer: the one door through which backends hand events to forms.
#pragma once
#include "forms/types.h"

namespace forms {

class TForm;
struct TFrameAbilities;

// A key-down, as a virtual-key code with the modifiers held. Routed through
// focus navigation, then the form's OnKeyDown, then default processing: the
// system's own (TPlatformWindow::DefaultKeyDown) or else the layer's, where
// Alt+F4 asks to close the window.
void InputKeyDown(TForm& form, Word key, TShiftState shift);
// Part of the client area must be drawn again (uncovered, or new after a resize).
// `backgroundDrawn`: the system has just filled it with the background the
// window was opened with (TWindowParams::background), as an X server does.
void InputExpose(TForm& form, const TRect& area, bool backgroundDrawn = false);
// The client area changed size.
void InputResize(TForm& form, int clientWidth, int clientHeight);
// The window is shown at another density than its layout was made for: the
// form is laid out again, from its description's layout, at this one, and
// drawn anew. The backend then takes the new client size from the form.
void InputDensity(TForm& form, int pixelsPerInch);
// The user asked to close the window (close box, system menu, Alt+F4).
void InputCloseRequest(TForm& form);
// The window's frame is made by a system that can do `can`: what of the
// form's frame settings it cannot make is named on stderr, in one line, each
// time that differs from what was named before.
void InputFrameMade(TForm& form, const TFrameAbilities& can);
// The event queue is drained: paint what is invalid.
void InputPaint(TForm& form);

}  // namespace forms

// A game window on the headless backend: the real TForm5 from its real
// description, keys pressed through the input layer, pixels read back.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "forms/forms.h"
#include "forms/headless/headless.h"
#include "window/form5.h"

struct GameOptions {
  int ppi = 96;
  int textHeight = 0;  // 0: the carried font metrics
  bool fillsBackground = false;  // exposes come filled with the background, as on X11
};

class Game {
 public:
  explicit Game(GameOptions options = {}) {
    platform_ = &forms::THeadlessPlatform::Of(app_);
    platform_->SetPixelsPerInch(options.ppi);
    platform_->SetFillsBackground(options.fillsBackground);
    if (options.textHeight > 0) {
      const int m = options.textHeight;
      platform_->SetTextHeight([this, m](const forms::TFontSpec& f) {
        askedPixelHeight = f.pixelHeight;
        return m;
      });
    }
    app_.MainFormOnTaskBar = true;
    app_.CreateForm(form);
    form->Show();
    app_.ProcessMessages();
  }

  void Press(forms::Word key, forms::TShiftState shift = {}, int times = 1) {
    for (int i = 0; i < times; ++i) platform_->KeyDown(window(), key, shift);
    app_.ProcessMessages();
  }
  forms::THeadlessWindow& window() { return *platform_->LastWindow(); }
  forms::THeadlessPlatform& platform() { return *platform_; }
  forms::TApplication& app() { return app_; }
  forms::TImage& sprite() { return *form->Image1; }

  TForm5* form = nullptr;
  int askedPixelHeight = 0;

 private:
  forms::TApplication app_;
  forms::THeadlessPlatform* platform_ = nullptr;
};

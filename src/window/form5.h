// The game window: a white client area holding the sprite, Image1, which the
// arrow keys move (see src/movement/). Its layout and settings are declared in
// form5.desc, read when the window is created.
#pragma once
#include "forms/forms.h"

class TForm5 : public forms::TForm {
 public:
  explicit TForm5(forms::TComponent* owner) : TForm(owner) {}

  // Published: created by the description, and bound by name from it.
  forms::TImage* Image1 = nullptr;
  void FormKeyDown(forms::TObject* Sender, forms::Word& Key, forms::TShiftState Shift);

  static const forms::TClassInfo Meta;
  const forms::TClassInfo& ClassInfo() const override { return Meta; }
};

extern TForm5* Form5;

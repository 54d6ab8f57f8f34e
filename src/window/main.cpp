// The program's entry point: the start-up steps, in order, and nothing else.
// Arguments are ignored.
#include "window/form5.h"

int main() {
  // Its name in its messages and to the windowing system; its desktop entry's (assets/).
  forms::Application->SetIdentity({"smaylokhod", "Smaylokhod", "io.github.smaylokhod.Smaylokhod"});
  forms::Application->Initialize();
  forms::Application->MainFormOnTaskBar = true;
  forms::Application->CreateForm(Form5);
  forms::Application->Run();
  return 0;
}

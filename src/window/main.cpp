// The program's entry point: the start-up steps, in order, and nothing else.
// Arguments are ignored.
#include "window/form5.h"

int main() {
  forms::Application->Initialize();
  forms::Application->MainFormOnTaskBar = true;
  forms::Application->CreateForm(Form5);
  forms::Application->Run();
  return 0;
}

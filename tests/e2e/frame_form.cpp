// A window of the tests' own on the real backends, for what the game's window
// never is: its frame settings come from the command line, each argument one
// line of its description ("BorderStyle = bsSingle"). White, 300 x 200 at
// 96 dpi; closing it ends the program with exit code 0.
#include <string>

#include "forms/forms.h"
#include "forms/embedded/resources.h"

namespace {

class TFrameForm : public forms::TForm {
 public:
  using TForm::TForm;
  static const forms::TClassInfo Meta;
  const forms::TClassInfo& ClassInfo() const override { return Meta; }
};
const forms::TClassInfo TFrameForm::Meta{"TFrameForm", &forms::TForm::Meta, {}};

}  // namespace

int main(int argc, char** argv) {
  std::string text =
      "object FrameForm: TFrameForm\n  ClientWidth = 300\n  ClientHeight = 200\n  Color = clWhite\n"
      "  PixelsPerInch = 96\n  TextHeight = 13\n";
  for (int i = 1; i < argc; ++i) text += std::string("  ") + argv[i] + "\n";
  text += "end\n";
  // Read where the program's own descriptions are: among its resources.
  static const forms::TResourceEntry description(
      "TFRAMEFORM", reinterpret_cast<const unsigned char*>(text.data()), text.size());
  TFrameForm* form = nullptr;
  // The game's name: the tests find its window and read its messages as the game's.
  forms::Application->SetIdentity({"smaylokhod", "Smaylokhod", "io.github.smaylokhod.Smaylokhod"});
  forms::Application->Initialize();
  forms::Application->CreateForm(form);
  forms::Application->Run();
  return 0;
}

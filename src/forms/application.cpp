// TApplication: start-up, the message loop, and the end of the run.
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "forms/errors.h"
#include "forms/forms.h"

namespace forms {

namespace {
TProgramIdentity identity;

// The program's application object lives until the program ends; freeing it
// frees the forms and then closes the connection to the windowing system.
TApplication theApplication;
}  // namespace

TApplication* Application = &theApplication;

TApplication::~TApplication() {
  DestroyComponents();
  platform_.reset();
}

void TApplication::Initialize() {
  Protect([this] { Platform(); });
}

TPlatform& TApplication::Platform() {
  if (!platform_) platform_ = OpenPlatform();
  return *platform_;
}

void TApplication::SetIdentity(TProgramIdentity id) { identity = std::move(id); }

const TProgramIdentity& ProgramIdentity() { return identity; }

std::string ProgramLine(std::string_view text) {
  return (identity.name.empty() ? "" : identity.name + ": ") + std::string(text) + "\n";
}

void TApplication::ShowException(const std::exception& e) {
  std::fputs(ProgramLine(e.what()).c_str(), stderr);
}

void TApplication::Protect(const std::function<void()>& step) {
  try {
    step();
  } catch (const std::exception& e) {
    ShowException(e);
    std::exit(1);
  }
}

void TApplication::HandleMessage() { Platform().WaitEvents(); }
void TApplication::ProcessMessages() { Platform().PollEvents(); }

void TApplication::Run() {
  if (!mainForm_) return;
  Protect([this] { mainForm_->Show(); });
  if (Platform().CallsBack()) return;
  while (!terminated_) {
    try {
      HandleMessage();
    } catch (const EPlatformError& e) {
      // The windowing system failed: nothing more can be shown or read.
      ShowException(e);
      std::exit(1);
    } catch (const std::exception& e) {
      ShowException(e);
    }
  }
}

}  // namespace forms

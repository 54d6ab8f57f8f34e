// Window descriptions: a small text format that declares a form, its settings
// and its controls. The form reads its description when it is created.
//
//   object Form5: TForm5            an object: its name and its class
//     Caption = 'Text'              a string (UTF-8; '' stands for ')
//     ClientWidth = 562             a number
//     Color = clWhite               an identifier (a constant, True/False, a method)
//     Font.Style = [fsBold]         a set
//     object Image1: TImage         a child object, created and owned by the form
//       Picture = TJPEGImage {FFD8...}   binary data tagged with its class
//     end
//   end
//
// Lines starting with // are comments. Errors name the line and the property.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "forms/streaming.h"

namespace forms {

class TComponent;

struct TDescProperty {
  std::string name;
  TValue value;
  int line = 0;
};

struct TDescObject {
  std::string name, className;
  int line = 0;
  std::vector<TDescProperty> properties;
  std::vector<TDescObject> children;
};

// Parses a description. `source` names it in error messages. Throws EDescriptionError.
TDescObject ParseDescription(std::string_view text, std::string_view source);

// Reads a description into `root`: sets its properties, creates its children
// (owned by root, assigned to its published fields), binds its events, and
// finally calls Loaded. Throws EDescriptionError.
void ReadComponent(TComponent& root, std::string_view text, std::string_view source);

}  // namespace forms

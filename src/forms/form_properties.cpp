// What a window description may store for a form, and how each value is
// checked. Anything not listed here is an unknown property.
#include <limits>

#include "forms/errors.h"
#include "forms/forms.h"
#include "forms/streaming.h"

namespace forms {
namespace {

constexpr std::int64_t kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kIntMin = std::numeric_limits<std::int32_t>::min();

const TNamedValue kColors[] = {
    {"clBlack", clBlack},           {"clWhite", clWhite},     {"clRed", clRed},
    {"clWindowText", clWindowText}, {"clBtnFace", clBtnFace}, {"clWindow", clWindow},
};
const TNamedValue kCharsets[] = {{"ANSI_CHARSET", 0}, {"DEFAULT_CHARSET", 1}, {"RUSSIAN_CHARSET", 204}};
const TNamedValue kFontStyles[] = {{"fsBold", 1}, {"fsItalic", 2}, {"fsUnderline", 4}, {"fsStrikeOut", 8}};
const TNamedValue kBorderStyles[] = {{"bsSingle", bsSingle}, {"bsSizeable", bsSizeable}};
const TNamedValue kBorderIcons[] = {
    {"biSystemMenu", biSystemMenu}, {"biMinimize", biMinimize}, {"biMaximize", biMaximize}};

TForm& F(TComponent& c) { return static_cast<TForm&>(c); }

TColor ColorValue(const TValue& v) {
  if (v.kind == TValue::Kind::Integer) return TColor(IntegerValue(v, 0, 0xFFFFFF));
  return TColor(NamedValue(v, kColors));
}

void BindKeyEvent(TKeyEvent& event, const TValue& v, TComponent& methodOwner) {
  const std::string& name = IdentifierValue(v);
  const TMethodInfo* m = FindMethod(methodOwner.ClassInfo(), name);
  if (!m)
    throw EDescriptionError(std::string(methodOwner.ClassInfo().name) + " has no published method " + name);
  event = m->bindKeyEvent(methodOwner);
}

// clang-format off
const TPropertyInfo kFormProperties[] = {
    {"BorderIcons", [](TComponent& c, const TValue& v, TComponent&) { F(c).BorderIcons = std::uint8_t(SetValue(v, kBorderIcons)); }},
    {"BorderStyle", [](TComponent& c, const TValue& v, TComponent&) { F(c).BorderStyle = TFormBorderStyle(NamedValue(v, kBorderStyles)); }},
    {"Caption", [](TComponent& c, const TValue& v, TComponent&) { F(c).Caption = StringValue(v); }},
    {"ClientWidth", [](TComponent& c, const TValue& v, TComponent&) { F(c).ClientWidth = IntegerValue(v, 0, kMaxClientSide); }},
    {"ClientHeight", [](TComponent& c, const TValue& v, TComponent&) { F(c).ClientHeight = IntegerValue(v, 0, kMaxClientSide); }},
    {"Color", [](TComponent& c, const TValue& v, TComponent&) { F(c).Color = ColorValue(v); }},
    {"Font.Height", [](TComponent& c, const TValue& v, TComponent&) { F(c).Font.Height = IntegerValue(v, -1000, 1000); }},
    {"Font.Name", [](TComponent& c, const TValue& v, TComponent&) { F(c).Font.Name = StringValue(v); }},
    {"OnKeyDown", [](TComponent& c, const TValue& v, TComponent& owner) { BindKeyEvent(F(c).OnKeyDown, v, owner); }},
    {"PixelsPerInch", [](TComponent& c, const TValue& v, TComponent&) { F(c).PixelsPerInch = IntegerValue(v, 1, 10000); }},
    {"Scaled", [](TComponent& c, const TValue& v, TComponent&) { F(c).Scaled = BooleanValue(v); }},
    {"TextHeight", [](TComponent& c, const TValue& v, TComponent&) { F(c).TextHeight = IntegerValue(v, 1, 10000); }},

    // Accepted, checked and ignored: the designer stores them, nothing here
    // acts on them. Left and Top are where the form stood when designed (the
    // system places the window); there is one creation order; the form draws
    // no text, so only its font's name and height matter (for the layout).
    // A malformed value is still an error.
    {"Left", [](TComponent&, const TValue& v, TComponent&) { IntegerValue(v, kIntMin, kIntMax); }},
    {"Top", [](TComponent&, const TValue& v, TComponent&) { IntegerValue(v, kIntMin, kIntMax); }},
    {"OldCreateOrder", [](TComponent&, const TValue& v, TComponent&) { BooleanValue(v); }},
    {"Font.Charset", [](TComponent&, const TValue& v, TComponent&) { NamedValue(v, kCharsets); }},
    {"Font.Color", [](TComponent&, const TValue& v, TComponent&) { ColorValue(v); }},
    {"Font.Style", [](TComponent&, const TValue& v, TComponent&) { SetValue(v, kFontStyles); }},
};
// clang-format on

}  // namespace

const TClassInfo TForm::Meta{"TForm", &TComponent::Meta, kFormProperties};

}  // namespace forms

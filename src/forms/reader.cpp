// Reading a parsed description into a component and its children.
#include <string>

#include "forms/controls.h"
#include "forms/description.h"
#include "forms/errors.h"
#include "forms/forms.h"

namespace forms {
namespace {

struct Reader {
  std::string_view source;
  TComponent& root;

  [[noreturn]] void Fail(int line, const std::string& what) const {
    throw EDescriptionError(std::string(source) + ", line " + std::to_string(line) + ": " + what);
  }

  void Properties(TComponent& target, const TDescObject& obj) const {
    // Assigned in the order of the description, so a property given twice is assigned twice.
    for (const TDescProperty& p : obj.properties) {
      const TPropertyInfo* info = FindProperty(target.ClassInfo(), p.name);
      if (!info)
        Fail(p.line, "property " + p.name + ": " + target.ClassInfo().name + " has no such property");
      try {
        info->assign(target, p.value, root);
      } catch (const EFormsError& e) {
        // Rethrown with the source, line and property name added to the assigner's own message.
        Fail(p.line, "property " + p.name + ": " + e.what());
      }
    }
  }

  // Every published field must be filled: the form's handlers use them
  // without asking.
  void CheckFields(const TDescObject& desc) const {
    // Climbs to the parent classes too, so a field inherited from a base form also needs its
    // object. Only names are compared here; Child has already checked that each object fits its
    // field.
    for (const TClassInfo* cls = &root.ClassInfo(); cls; cls = cls->parent)
      for (const TFieldInfo& field : cls->fields) {
        bool described = false;
        for (const TDescObject& child : desc.children) described |= child.name == field.name;
        if (!described)
          Fail(desc.line, "object " + desc.name + ": the published field " + field.name +
                              " is left unassigned (no object " + field.name + ")");
      }
  }

  void Child(const TDescObject& obj) const {
    TComponent* child = CreateComponentOfClass(obj.className, &root);
    if (!child) Fail(obj.line, "object " + obj.name + ": unknown class " + obj.className);
    child->SetName(obj.name);
    const TFieldInfo* field = FindField(root.ClassInfo(), obj.name);
    if (!field)
      Fail(obj.line,
           "object " + obj.name + ": " + root.ClassInfo().name + " has no published field " + obj.name);
    // The object's name picks the field, and assign returns false when the object's class does not
    // suit it.
    if (!field->assign(root, *child))
      Fail(obj.line, "object " + obj.name + ": the field " + obj.name + " does not hold a " + obj.className);
    // A root that is not a form can therefore have no child objects at all, whatever their class.
    auto* control = dynamic_cast<TControl*>(child);
    auto* form = dynamic_cast<TForm*>(&root);
    if (!control || !form) Fail(obj.line, "object " + obj.name + ": only controls can be placed on a form");
    // Descriptions are one level deep: the root and its direct children. The error gives the line
    // of the first nested object.
    if (!obj.children.empty())
      Fail(obj.children.front().line, "a " + obj.className + " cannot hold other objects");
    // Placed first, so that setting its bounds is an ordinary move on the form.
    control->SetParent(form);
    Properties(*child, obj);
  }
};

}  // namespace

// The class is checked before root is touched, but a later failure throws with root already partly
// filled. The root's own properties are set before any child exists, so their assigners cannot
// count on the fields being filled.
void ReadComponent(TComponent& root, std::string_view text, std::string_view source) {
  const TDescObject desc = ParseDescription(text, source);
  const Reader reader{source, root};
  if (desc.className != root.ClassInfo().name)
    reader.Fail(desc.line, "describes a " + desc.className + ", not a " + root.ClassInfo().name);
  root.SetName(desc.name);
  reader.Properties(root, desc);
  for (const TDescObject& child : desc.children) reader.Child(child);
  reader.CheckFields(desc);
  // Runs after all properties are set and all fields checked, children before the root, so the
  // root's Loaded finds its children already loaded.
  for (TComponent* c : root.Components()) c->Loaded();
  root.Loaded();
}

}  // namespace forms

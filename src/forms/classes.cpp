// TComponent ownership and the lookups in the published tables.
#include "forms/classes.h"

#include <cstring>

#include "forms/controls.h"

namespace forms {

// Joining the end of the owner's list keeps it in creation order, which DestroyComponents relies
// on.
TComponent::TComponent(TComponent* owner) : owner_(owner) {
  if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
  DestroyComponents();
  if (owner_) std::erase(owner_->components_, this);
}

// The child is unlinked and its owner cleared before the delete, so its destructor does not search
// this list again. Children A, B, C are freed as C, B, A.
void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    TComponent* last = components_.back();
    components_.pop_back();
    last->owner_ = nullptr;
    delete last;
  }
}

const TClassInfo TComponent::Meta{"TComponent", nullptr, {}};

namespace {
// Names are compared exactly, including case, and the first match wins.
template <class Info>
const Info* FindIn(std::span<const Info> table, std::string_view name) {
  for (const Info& i : table)
    if (name == i.name) return &i;
  return nullptr;
}
}  // namespace

// A derived class's entry hides one of the same name in its ancestors, because the walk starts at
// the class itself and ends at the null parent of TComponent.
const TPropertyInfo* FindProperty(const TClassInfo& cls, std::string_view name) {
  for (const TClassInfo* c = &cls; c; c = c->parent)
    if (auto* p = FindIn(c->properties, name)) return p;
  return nullptr;
}
const TFieldInfo* FindField(const TClassInfo& cls, std::string_view name) {
  for (const TClassInfo* c = &cls; c; c = c->parent)
    if (auto* p = FindIn(c->fields, name)) return p;
  return nullptr;
}
const TMethodInfo* FindMethod(const TClassInfo& cls, std::string_view name) {
  for (const TClassInfo* c = &cls; c; c = c->parent)
    if (auto* p = FindIn(c->methods, name)) return p;
  return nullptr;
}

namespace {
struct TComponentClass {
  const char* name;
  TComponent* (*create)(TComponent* owner);
};
const TComponentClass kComponentClasses[] = {
    {"TImage", [](TComponent* owner) -> TComponent* { return new TImage(owner); }},
};
}  // namespace

// The new component belongs to `owner` from its constructor on. An unknown class name creates
// nothing and returns nullptr.
TComponent* CreateComponentOfClass(std::string_view className, TComponent* owner) {
  for (const auto& c : kComponentClasses)
    if (className == c.name) return c.create(owner);
  return nullptr;
}

}  // namespace forms

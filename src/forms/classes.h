// TObject and TComponent: ownership, names, and the published tables through
// which a window description creates, names and binds a form's parts.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "forms/types.h"

namespace forms {

class TObject {
 public:
  virtual ~TObject() = default;
};

class TComponent;
struct TValue;

using TKeyEvent = std::function<void(TObject* Sender, Word& Key, TShiftState Shift)>;

// A property that a description may store: its setter checks the value's kind
// and range and throws EDescriptionError with a plain reason if it does not fit.
struct TPropertyInfo {
  const char* name;
  void (*assign)(TComponent& self, const TValue& value, TComponent& methodOwner);
};
// A published field: the description assigns the component it creates of that
// name. Returns false when the component's class does not fit the field.
struct TFieldInfo {
  const char* name;
  bool (*assign)(TComponent& self, TComponent& child);
};
// A published method, bindable to an event by name.
struct TMethodInfo {
  const char* name;
  TKeyEvent (*bindKeyEvent)(TComponent& self);
};

struct TClassInfo {
  const char* name;
  const TClassInfo* parent;
  std::span<const TPropertyInfo> properties;
  std::span<const TFieldInfo> fields = {};
  std::span<const TMethodInfo> methods = {};
};

// Components own the components created with them as owner and free them,
// last created first, when they are freed themselves.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  std::span<TComponent* const> Components() const { return components_; }

  // The class's published part; each class defines its own Meta.
  static const TClassInfo Meta;
  virtual const TClassInfo& ClassInfo() const { return Meta; }

  // Called once a description has been read into the component.
  virtual void Loaded() {}

 protected:
  // Frees the owned components, last created first. A class whose parts
  // refer back to it calls this in its own destructor, while it is whole.
  void DestroyComponents();

 private:
  TComponent* owner_;
  std::string name_;
  std::vector<TComponent*> components_;
};

// Lookups along the class chain, nearest class first; nullptr if absent.
const TPropertyInfo* FindProperty(const TClassInfo& cls, std::string_view name);
const TFieldInfo* FindField(const TClassInfo& cls, std::string_view name);
const TMethodInfo* FindMethod(const TClassInfo& cls, std::string_view name);

// Table entries for a class's published part, e.g.
//   {"Image1", &PublishedField<TForm5, TImage, &TForm5::Image1>}
// A member pointer through an alias: clang-format 14 and 19 space "T* C::*F"
// differently, and the check must give one answer with either.
template <class C, class T>
using MemberOf = T C::*;
template <class C, class T, MemberOf<C, T*> F>
bool PublishedField(TComponent& self, TComponent& child) {
  T* typed = dynamic_cast<T*>(&child);
  if (!typed) return false;
  static_cast<C&>(self).*F = typed;
  return true;
}
template <class C, void (C::*M)(TObject*, Word&, TShiftState)>
TKeyEvent PublishedKeyEvent(TComponent& self) {
  C* obj = &static_cast<C&>(self);
  return [obj](TObject* sender, Word& key, TShiftState shift) { (obj->*M)(sender, key, shift); };
}

// Component classes that a description may create as children, by class name.
TComponent* CreateComponentOfClass(std::string_view className, TComponent* owner);

}  // namespace forms

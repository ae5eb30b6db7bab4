/*
 * Keeps a registry that maps each component class to one live instance, so that forms and data
 * modules can be created, found and freed by class or by name. CreateInstance builds, finishes and
 * registers an object, and CreateInstanceComponent registers one made elsewhere. A private watcher
 * component gets a free notification for every registered object and erases its entries, so the
 * list never holds a freed pointer. DestroyInstance drops a class's key before it frees the
 * object. GlobalVexloInstance supplies the shared registry, owned by the application.
 */
#include "vexlo/Vexlo.Instance.h"

#include <algorithm>
#include <cctype>

#include "platform/core/Log.h"
#include "vexlo/Vexlo.Forms.h"

namespace vexlo {

// Hears of the destruction of registered objects, so that no entry is left
// pointing at a freed object (a form of a session registry is freed while the
// registry lives on).
class TVexloInstance::TWatcher : public core::TComponent {
 public:
  // The watcher keeps a reference to the registry; the registry holds it in FWatcher, so the
  // watcher is destroyed along with the registry.
  explicit TWatcher(TVexloInstance& ARegistry) : FRegistry(ARegistry) {}

 protected:
  void Notification(core::TComponent* AComponent, core::TOperation AOperation) override {
    core::TComponent::Notification(AComponent, AOperation);
    if (AOperation != core::TOperation::opRemove) return;
    auto& list = FRegistry.FObjectInstance;
    // Every entry that points at the freed object is erased along with its class key, so the class
    // can take a new instance later.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const auto& e) { return e.second == AComponent; }),
               list.end());
  }

 private:
  TVexloInstance& FRegistry;
};

TVexloInstance::TVexloInstance(core::TComponent* AOwner)
    : FWatcher(std::make_unique<TWatcher>(*this)), FOwner(AOwner) {}

TVexloInstance::~TVexloInstance() = default;

void TVexloInstance::Register(core::TComponent* AObject) {
  if (!AObject) return;
  core::TComponentClass cls = &AObject->ClassType();
  // A second object of a class that is already listed is neither listed nor watched, and
  // GetInstance goes on returning the first one.
  if (GetInstance(cls)) return;  // the first instance of a class stays
  FObjectInstance.emplace_back(cls, AObject);
  // FreeNotification makes the watcher's Notification run with opRemove when this object is freed.
  FWatcher->FreeNotification(AObject);
}

core::TComponent* TVexloInstance::CreateInstance(core::TComponentClass AClass) {
  return CreateInstance(AClass, FOwner);
}

core::TComponent* TVexloInstance::CreateInstance(core::TComponentClass AClass,
                                                 core::TComponent* AOwner) {
  // If AfterConstruction throws, the half-built object is freed and nothing is registered; the
  // exception goes on to the caller.
  core::TComponent* obj = AClass->Create(AOwner);
  try {
    // Forms and data modules fire OnCreate once they are whole.
    obj->AfterConstruction();
  } catch (...) {
    obj->Free();
    throw;
  }
  AddInstace(obj);
  return obj;
}

void TVexloInstance::AddInstace(core::TComponent* AObject) {
  // The flag is set whether or not Register then lists the object.
  if (auto* form = dynamic_cast<TVexloForm*>(AObject)) form->SetUsedVexloInstance(true);
  Register(AObject);
}

void TVexloInstance::CreateInstanceComponent(core::TComponent* AObject) {
  Register(AObject);
}

core::TComponent* TVexloInstance::GetInstance(core::TComponentClass AClass) const {
  for (const auto& [cls, obj] : FObjectInstance)
    if (cls == AClass) return obj;
  return nullptr;
}

std::string TVexloInstance::FixInstanceObjectName(const core::TComponent* AObject) {
  if (!AObject) return "";
  const std::string& name = AObject->Name();
  std::string base = AObject->ClassName().substr(1);
  // Example: class "TOrderForm" gives the base "OrderForm". The name "OrderForm_2" leaves the
  // suffix "_2", which starts with '_' and ends in a digit, so "OrderForm" is returned. The name
  // "OrderForm" has no suffix and comes back unchanged.
  std::string suffix = name.size() > base.size() ? name.substr(base.size()) : "";
  if (!suffix.empty() && suffix.front() == '_' &&
      std::isdigit(static_cast<unsigned char>(suffix.back())))
    return base;
  return name;
}

core::TComponent* TVexloInstance::GetInstanceByObjectName(const std::string& AName) const {
  // Exact names are tried over all entries first, so an exact match wins over an entry whose fixed
  // name also matches. Both passes compare with SameText.
  for (const auto& entry : FObjectInstance)
    if (core::SameText(entry.second->Name(), AName)) return entry.second;
  for (const auto& entry : FObjectInstance)
    if (core::SameText(FixInstanceObjectName(entry.second), AName)) return entry.second;
  return nullptr;
}

void TVexloInstance::RemoveClass(core::TComponentClass AClass) {
  // Removes every entry under the class key; Register keeps at most one per class.
  FObjectInstance.erase(std::remove_if(FObjectInstance.begin(), FObjectInstance.end(),
                                       [&](const auto& e) { return e.first == AClass; }),
                        FObjectInstance.end());
}

void TVexloInstance::RemoveInstance(const core::TComponent* AForm) {
  // Removes the entry of the object's class even when that entry holds a different object of the
  // same class.
  if (AForm) RemoveClass(&AForm->ClassType());
}

void TVexloInstance::DestroyInstance(core::TComponentClass AClass) {
  core::TComponent* obj = GetInstance(AClass);
  if (!obj) return;
  // Drop the key first: the object's destructor must find nothing to remove.
  RemoveClass(AClass);
  // Freeing runs the watcher's Notification, which now finds nothing to erase.
  try {
    if (auto* form = dynamic_cast<TVexloForm*>(obj)) {
      form->SetUsedVexloInstance(false);
      form->Free();
    } else if (auto* other = dynamic_cast<ui::TCustomForm*>(obj)) {
      other->Hide();
      other->Free();
    } else {
      obj->Free();
    }
  } catch (...) {
    // The registry goes on with the other instances; the key is gone anyway.
    core::LogWarning("vexlo", "Falha ao liberar a instância de " + AClass->ClassName() + ": " +
                                  core::CurrentExceptionText());
  }
}

void TVexloInstance::DestroyAllInstances() {
  while (!FObjectInstance.empty()) DestroyInstance(FObjectInstance.back().first);
}

TVexloInstance& GlobalVexloInstance() {
  // Created on the first call and owned by ui::Application; C++ runs this initialisation once even
  // when callers race.
  static TVexloInstance instance(ui::Application);
  return instance;
}

}  // namespace vexlo

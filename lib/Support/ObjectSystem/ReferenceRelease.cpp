//===- ReferenceRelease.cpp - References to an object that is gone --------===//
//
// When an object is disposed, every stored object reference, interface
// reference and reference array of the objects that stay is cleared where
// it names the object, so that no property is left pointing at freed
// memory. Pseudo-properties keep their state in the model, which answers
// for it; the header fields are the object system's own.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/NewObjectSystem.h"

#include <cstring>

using namespace vorn;

namespace {

bool isHeaderField(const std::string &name) {
  return name == "Class" || name == "Name";
}

void releaseIn(void *holder, const Property &prop, const vorn_Object *gone) {
  unsigned char *field = static_cast<unsigned char *>(holder) + prop.Offset;
  switch (prop.getKind()) {
  case voTY_Obj:
  case voTY_IfaceRef: {
    uint64_t length = prop.getLength();
    for (uint64_t i = 0; i < length; ++i) {
      vorn_Propval val = prop.getRaw(holder, int(i));
      bool names = prop.getKind() == voTY_Obj ? val.Obj == gone
                                              : val.IfaceRef.Obj == gone;
      if (!names)
        continue;
      vorn_Propval none;
      std::memset(&none, 0, sizeof none);
      none.Typ = prop.getKind();
      prop.setRaw(holder, &none, int(i));
    }
    break;
  }
  case voTY_IfaceRefArray: {
    if (prop.isArray())
      break;
    auto *arr = reinterpret_cast<vorn_IfaceRefArray *>(field);
    if (!arr->Ifaces)
      break;
    uint32_t kept = 0;
    for (uint32_t i = 0; i < arr->Size; ++i)
      if (arr->Ifaces[i].Obj != gone)
        arr->Ifaces[kept++] = arr->Ifaces[i];
    for (uint32_t i = kept; i < arr->Size; ++i)
      arr->Ifaces[i] = vorn_IfaceRef{nullptr, nullptr};
    arr->Size = kept;
    break;
  }
  default:
    break;
  }
}

} // namespace

const std::vector<const Property *> &NativeClass::referenceProperties() const {
  if (m_ReferencePropsOf == Props.size())
    return m_ReferenceProps;
  m_ReferenceProps.clear();
  for (const auto &named : Props) {
    const Property &prop = named.second;
    if (prop.IsPseudo || isHeaderField(prop.Name))
      continue;
    vorn_Type kind = prop.getKind();
    if (kind == voTY_Obj || kind == voTY_IfaceRef ||
        (kind == voTY_IfaceRefArray && !prop.isArray()))
      m_ReferenceProps.push_back(&prop);
  }
  m_ReferencePropsOf = Props.size();
  return m_ReferenceProps;
}

void ObjectSystem::releaseReferencesTo(const vorn_Object *obj) {
  for (const auto &entry : m_ClassOfObject) {
    void *holder = const_cast<void *>(entry.first);
    for (const Property *prop : entry.second->referenceProperties())
      releaseIn(holder, *prop, obj);
  }
}

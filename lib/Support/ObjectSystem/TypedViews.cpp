//===- TypedViews.cpp - Reading and writing memory through types ----------===//
//
// The raw property access reads and writes object records through these
// views, choosing the operation from the field's kind; the record view's
// stops therefore only fire on misuse by a caller. Integers move byte by
// byte in little-endian order, which is the host's, and never more than 8
// bytes.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/TypedViews.h"

#include "vorn/Assert.h"
#include "vorn/Support/TypeSystem.h"

#include <cstring>

namespace vorn {

namespace {

using Kind = Type::TypeKind;

void storeLE(unsigned char *dst, uint64_t size, uint64_t v, bool isSigned) {
  unsigned char fill = (isSigned && int64_t(v) < 0) ? 0xFF : 0x00;
  for (uint64_t i = 0; i < size; ++i)
    dst[i] = i < 8 ? (unsigned char)(v >> (8 * i)) : fill;
}

uint64_t loadLE(const unsigned char *src, uint64_t size) {
  uint64_t v = 0;
  for (uint64_t i = 0; i < size && i < 8; ++i)
    v |= uint64_t(src[i]) << (8 * i);
  return v;
}

int64_t signExtend(uint64_t v, uint64_t size) {
  if (size == 0)
    return 0;
  if (size >= 8)
    return int64_t(v);
  uint64_t bits = size * 8;
  uint64_t sign = uint64_t(1) << (bits - 1);
  if (v & sign)
    v |= ~uint64_t(0) << bits;
  return int64_t(v);
}

bool isBuiltinFloat(const Type *ty) { return ty == &RealType::s_FloatTy; }
bool isBuiltinDouble(const Type *ty) { return ty == &RealType::s_DoubleTy; }

void storeDouble(unsigned char *dst, const Type *ty, double x) {
  if (isBuiltinFloat(ty)) {
    float f = float(x);
    std::memcpy(dst, &f, sizeof(f));
  } else if (isBuiltinDouble(ty)) {
    std::memcpy(dst, &x, sizeof(x));
  }
}

double loadDouble(const unsigned char *src, const Type *ty) {
  if (isBuiltinFloat(ty)) {
    float f;
    std::memcpy(&f, src, sizeof(f));
    return f;
  }
  double d;
  std::memcpy(&d, src, sizeof(d));
  return d;
}

} // namespace

//===----------------------------------------------------------------------===//
// Record views
//===----------------------------------------------------------------------===//

Struct::Struct(const char *name, const StructType *ty, void *data)
    : m_Name(name ? name : ""), m_Ty(ty), m_Data(data) {}

const Field *Struct::find(const char *name) const {
  if (!m_Ty || !m_Data)
    return nullptr;
  return m_Ty->getField(name);
}

unsigned char *Struct::addressOf(const Field *F) const {
  return static_cast<unsigned char *>(m_Data) + F->m_Offset;
}

void Struct::setDouble(const char *name, double x) {
  const Field *F = find(name);
  if (F && F->m_Ty->getKind() == Kind::Real)
    storeDouble(addressOf(F), F->m_Ty, x);
}

void Struct::setUnsigned(const char *name, uint64_t v) {
  const Field *F = find(name);
  if (!F || (F->m_Ty->getKind() != Kind::Integer &&
             F->m_Ty->getKind() != Kind::BitField))
    return;
  VORN_ASSERT(F->m_Ty->getSize() <= 8, "");
  storeLE(addressOf(F), F->m_Ty->getSize(), v, false);
}

void Struct::setSigned(const char *name, int64_t v) {
  const Field *F = find(name);
  if (!F || F->m_Ty->getKind() != Kind::Integer)
    return;
  VORN_ASSERT(F->m_Ty->getSize() <= 8, "");
  storeLE(addressOf(F), F->m_Ty->getSize(), uint64_t(v), true);
}

void Struct::setRaw(const char *name, const void *src) {
  const Field *F = find(name);
  if (F && src)
    std::memcpy(addressOf(F), src, F->m_Ty->getSize());
}

double Struct::getDouble(const char *name) const {
  const Field *F = find(name);
  if (!F || F->m_Ty->getKind() != Kind::Real)
    return 0.0;
  VORN_ASSERT(isBuiltinFloat(F->m_Ty) || isBuiltinDouble(F->m_Ty),
              "not a double");
  return loadDouble(addressOf(F), F->m_Ty);
}

uint64_t Struct::getUnsigned(const char *name) const {
  const Field *F = find(name);
  VORN_ASSERT(F && (F->m_Ty->getKind() == Kind::Integer ||
                    F->m_Ty->getKind() == Kind::BitField),
              "not an integer");
  VORN_ASSERT(F->m_Ty->getSize() <= 8, "");
  return loadLE(addressOf(F), F->m_Ty->getSize());
}

int64_t Struct::getSigned(const char *name) const {
  const Field *F = find(name);
  VORN_ASSERT(F && F->m_Ty->getKind() == Kind::Integer, "not an integer");
  VORN_ASSERT(F->m_Ty->getSize() <= 8, "");
  uint64_t size = F->m_Ty->getSize();
  return signExtend(loadLE(addressOf(F), size), size);
}

bool Struct::getRaw(const char *name, void *dst, uint64_t len) const {
  const Field *F = find(name);
  if (!F || !dst || len != F->m_Ty->getSize())
    return false;
  std::memcpy(dst, addressOf(F), len);
  return true;
}

bool Struct::getPtr(const char *name, void **out) const {
  const Field *F = find(name);
  if (!F || !out)
    return false;
  *out = addressOf(F);
  return true;
}

bool Struct::getStruct(Struct &out, const char *name) const {
  const Field *F = find(name);
  VORN_ASSERT(F && F->m_Ty->getKind() == Kind::Struct, "not a struct");
  out = Struct(F->m_Name.c_str(), static_cast<const StructType *>(F->m_Ty),
               addressOf(F));
  return true;
}

bool Struct::getArray(Array &out, const char *name) const {
  const Field *F = find(name);
  VORN_ASSERT(F && F->m_Ty->getKind() == Kind::Array, "not an array");
  out = Array(F->m_Name.c_str(), static_cast<const ArrayType *>(F->m_Ty),
              addressOf(F));
  return true;
}

//===----------------------------------------------------------------------===//
// Array views
//===----------------------------------------------------------------------===//

Array::Array(const char *name, const ArrayType *ty, void *data)
    : m_Name(name ? name : ""), m_Ty(ty), m_Data(data) {}

unsigned char *Array::addressOf(unsigned i) const {
  if (!m_Ty || !m_Ty->m_ElemTy || !m_Data || i >= m_Ty->m_Count)
    return nullptr;
  return static_cast<unsigned char *>(m_Data) + i * m_Ty->m_ElemTy->getSize();
}

void Array::setDouble(unsigned i, double x) {
  if (unsigned char *p = addressOf(i))
    storeDouble(p, m_Ty->m_ElemTy, x);
}

void Array::setUnsigned(unsigned i, uint64_t v) {
  if (unsigned char *p = addressOf(i))
    storeLE(p, m_Ty->m_ElemTy->getSize(), v, false);
}

void Array::setSigned(unsigned i, int64_t v) {
  if (unsigned char *p = addressOf(i))
    storeLE(p, m_Ty->m_ElemTy->getSize(), uint64_t(v), true);
}

void Array::setRaw(unsigned i, const void *src) {
  unsigned char *p = addressOf(i);
  if (p && src)
    std::memcpy(p, src, m_Ty->m_ElemTy->getSize());
}

void Array::getRaw(unsigned i, void *dst) const {
  const unsigned char *p = addressOf(i);
  if (p && dst)
    std::memcpy(dst, p, m_Ty->m_ElemTy->getSize());
}

double Array::getDouble(unsigned i) const {
  const unsigned char *p = addressOf(i);
  const Type *elem = p ? m_Ty->m_ElemTy : nullptr;
  if (!isBuiltinFloat(elem) && !isBuiltinDouble(elem))
    return 0.0;
  return loadDouble(p, elem);
}

uint64_t Array::getUnsigned(unsigned i) const {
  const unsigned char *p = addressOf(i);
  return p ? loadLE(p, m_Ty->m_ElemTy->getSize()) : 0;
}

int64_t Array::getSigned(unsigned i) const {
  const unsigned char *p = addressOf(i);
  if (!p)
    return 0;
  uint64_t size = m_Ty->m_ElemTy->getSize();
  return signExtend(loadLE(p, size), size);
}

bool Array::getStruct(Struct &out, unsigned i) const {
  unsigned char *p = addressOf(i);
  if (!p || m_Ty->m_ElemTy->getKind() != Kind::Struct) {
    out = Struct("", nullptr, nullptr);
    return false;
  }
  out = Struct("", static_cast<const StructType *>(m_Ty->m_ElemTy), p);
  return true;
}

bool Array::getArray(Array &out, unsigned i) const {
  unsigned char *p = addressOf(i);
  if (!p || m_Ty->m_ElemTy->getKind() != Kind::Array) {
    out = Array("", nullptr, nullptr);
    return false;
  }
  out = Array("", static_cast<const ArrayType *>(m_Ty->m_ElemTy), p);
  return true;
}

std::string asYAML(const StructType *ty, const void *) {
  std::string text = "{";
  if (ty)
    for (const Field &field : ty->m_Fields)
      text += field.m_Name + " : \n";
  text += "}";
  return text;
}

} // namespace vorn

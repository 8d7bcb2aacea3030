//===- AnySimple.cpp - Simple values that may own their text --------------===//

#include "Smp/SimpleTypes.h"

#include <utility>

namespace Smp {

// Holds one simple value with its kind, and for strings a pointer that is either owned or merely
// referred to. ownsText decides which: copying and setString duplicate the text through copyText,
// referString borrows the caller's pointer, and clear deletes owned text and resets the kind.
static char *copyText(const char *text) {
  if (!text)
    return nullptr;
  size_t length = std::strlen(text);
  char *copy = new char[length + 1];
  std::memcpy(copy, text, length + 1);
  return copy;
}

AnySimple::AnySimple() : type(ST_None), ownsText(false) {
  value.uInt64Value = 0;
}

AnySimple::AnySimple(SimpleTypeKind kind) : type(kind), ownsText(false) {
  value.uInt64Value = 0;
}

AnySimple::AnySimple(const AnySimple &other)
    : type(other.type), value(other.value), ownsText(false) {
  if (type == ST_String8) {
    value.string8Value = copyText(other.value.string8Value);
    ownsText = value.string8Value != nullptr;
  }
}

AnySimple::AnySimple(AnySimple &&other) noexcept
    : type(other.type), value(other.value), ownsText(other.ownsText) {
  // The source keeps its kind and pointer but gives up ownership, so the text is deleted once.
  other.ownsText = false;
}

AnySimple &AnySimple::operator=(const AnySimple &other) {
  if (this != &other) {
    // A failing allocation throws here, before this value has been touched.
    AnySimple copy(other);
    *this = std::move(copy);
  }
  return *this;
}

AnySimple &AnySimple::operator=(AnySimple &&other) noexcept {
  if (this != &other) {
    clear();
    type = other.type;
    value = other.value;
    ownsText = other.ownsText;
    other.ownsText = false;
  }
  return *this;
}

AnySimple::~AnySimple() { clear(); }

void AnySimple::setString(const char *text) {
  // Copied before clear, so text may be the string this object already owns.
  char *copy = copyText(text);
  clear();
  type = ST_String8;
  value.string8Value = copy;
  ownsText = copy != nullptr;
}

void AnySimple::referString(const char *text) {
  clear();
  type = ST_String8;
  value.string8Value = const_cast<char *>(text);
}

void AnySimple::clear() {
  if (ownsText)
    delete[] value.string8Value;
  ownsText = false;
  type = ST_None;
  value.uInt64Value = 0;
}

} // namespace Smp

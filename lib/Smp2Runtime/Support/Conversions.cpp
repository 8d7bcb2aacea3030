//===- Conversions.cpp - Between run-time types, values and text ----------===//

#include "Smp2Runtime/Support/Conversions.h"

#include "vorn/Support/OutStream.h"
#include "vorn/Support/TypeSystem.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>

namespace vorn {
namespace smp2 {
namespace helper {

Smp::SimpleTypeKind convertVornTypeToSimpleType(const ::vorn::Type *type) {
  if (!type)
    return Smp::ST_None;
  if (type->isBool())
    return Smp::ST_Bool;
  if (type->getKind() == ::vorn::Type::TypeKind::Enum)
    return Smp::ST_UInt32;
  if (auto *real = dynamic_cast<const ::vorn::RealType *>(type))
    return real->m_Bits == 32 ? Smp::ST_Float32 : Smp::ST_Float64;
  if (auto *integer = dynamic_cast<const ::vorn::IntegerType *>(type)) {
    bool s = integer->m_Signed;
    switch (integer->m_Bits) {
    case 8:
      return s ? Smp::ST_Int8 : Smp::ST_UInt8;
    case 16:
      return s ? Smp::ST_Int16 : Smp::ST_UInt16;
    case 32:
      return s ? Smp::ST_Int32 : Smp::ST_UInt32;
    case 64:
      return s ? Smp::ST_Int64 : Smp::ST_UInt64;
    default:
      return Smp::ST_None;
    }
  }
  const std::string &name = type->getName();
  if (name.find("Duration") != std::string::npos)
    return Smp::ST_Duration;
  if (name.find("DateTime") != std::string::npos)
    return Smp::ST_DateTime;
  if (name.find("Char8") != std::string::npos)
    return Smp::ST_Char8;
  if (name.find("String8") != std::string::npos)
    return Smp::ST_String8;
  return Smp::ST_None;
}

vorn_Propval convertAnySimpleToPropval(const Smp::AnySimple &value) {
  vorn_Propval result{};
  result.Typ = voTY_Invalid;
  const Smp::SimpleValue &v = value.value;
  switch (value.type) {
  case Smp::ST_Char8: {
    // A one-character text that outlives the call: one buffer per
    // character value.
    static char texts[256][2];
    unsigned char c = static_cast<unsigned char>(v.charValue);
    texts[c][0] = char(c);
    texts[c][1] = 0;
    result.Typ = voTY_String;
    result.String = texts[c];
    break;
  }
  case Smp::ST_Bool:
  case Smp::ST_UInt8:
    result.Typ = voTY_U8;
    result.u8 =
        value.type == Smp::ST_Bool ? uint8_t(v.boolValue) : v.uInt8Value;
    break;
  case Smp::ST_Int8:
    result.Typ = voTY_I8;
    result.i8 = v.int8Value;
    break;
  case Smp::ST_Int16:
    result.Typ = voTY_I16;
    result.i16 = v.int16Value;
    break;
  case Smp::ST_UInt16:
    result.Typ = voTY_U16;
    result.u16 = v.uInt16Value;
    break;
  case Smp::ST_Int32:
    result.Typ = voTY_I32;
    result.i32 = v.int32Value;
    break;
  case Smp::ST_UInt32:
    result.Typ = voTY_U32;
    result.u32 = v.uInt32Value;
    break;
  case Smp::ST_Int64:
  case Smp::ST_Duration:
  case Smp::ST_DateTime:
    result.Typ = voTY_I64;
    result.i64 = v.int64Value;
    break;
  case Smp::ST_UInt64:
    result.Typ = voTY_U64;
    result.u64 = v.uInt64Value;
    break;
  case Smp::ST_Float32:
    result.Typ = voTY_Float;
    result.f = v.float32Value;
    break;
  case Smp::ST_Float64:
    result.Typ = voTY_Double;
    result.d = v.float64Value;
    break;
  case Smp::ST_String8:
    result.Typ = voTY_String;
    result.String = v.string8Value;
    break;
  default:
    break;
  }
  return result;
}

std::string convertPropvalToString(const vorn_Propval &value) {
  char buffer[64];
  switch (value.Typ) {
  case voTY_Float:
    std::snprintf(buffer, sizeof buffer, "%f", double(value.f));
    return buffer;
  case voTY_Double:
    std::snprintf(buffer, sizeof buffer, "%f", value.d);
    return buffer;
  case voTY_U8:
    return std::to_string(value.u8);
  case voTY_U16:
    return std::to_string(value.u16);
  case voTY_U32:
    return std::to_string(value.u32);
  case voTY_U64:
    return std::to_string(value.u64);
  case voTY_I8:
    return std::to_string(value.i8);
  case voTY_I16:
    return std::to_string(value.i16);
  case voTY_I32:
    return std::to_string(value.i32);
  case voTY_I64:
    return std::to_string(value.i64);
  case voTY_String:
    return value.String ? value.String : "";
  default:
    return "-1";
  }
}

std::string getStringFromSimpleTypeKindEnum(Smp::SimpleTypeKind kind) {
  static const char *const names[] = {
      "ST_None",    "ST_Char8",    "ST_Bool",     "ST_Int8",
      "ST_UInt8",   "ST_Int16",    "ST_UInt16",   "ST_Int32",
      "ST_UInt32",  "ST_Int64",    "ST_UInt64",   "ST_Float32",
      "ST_Float64", "ST_Duration", "ST_DateTime", "ST_String8"};
  int index = int(kind);
  return index >= 0 && index <= 15 ? names[index] : "Wrong state";
}

std::string getStringFromModelStateKindEnum(Smp::ModelStateKind state) {
  static const char *const names[] = {"MSK_Created", "MSK_Publishing",
                                      "MSK_Configured", "MSK_Connected"};
  int index = int(state);
  return index >= 0 && index <= 3 ? names[index] : "Wrong state";
}

namespace {

std::string sixDecimals(double value) { return std::to_string(value); }

// strtol or strtoul with base 0; true when a character was consumed.
bool parseSigned(const std::string &text, int64_t &result) {
  char *end = nullptr;
  long long value = std::strtoll(text.c_str(), &end, 0);
  if (end == text.c_str())
    return false;
  result = value;
  return true;
}

bool parseUnsigned(const std::string &text, uint64_t &result) {
  char *end = nullptr;
  unsigned long long value = std::strtoull(text.c_str(), &end, 0);
  if (end == text.c_str())
    return false;
  result = value;
  return true;
}

bool parseBool(const std::string &text, bool &result) {
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  if (lower.find("false") != std::string::npos) {
    result = false;
    return true;
  }
  if (lower.find("true") != std::string::npos) {
    result = true;
    return true;
  }
  int64_t number = 0;
  if (!parseSigned(text, number))
    return false;
  result = number != 0;
  return true;
}

} // namespace

std::string getStringFromAnySimple(Smp::AnySimple value, std::string typeName) {
  const Smp::SimpleValue &v = value.value;
  bool character = typeName.find("Char") != std::string::npos;
  switch (value.type) {
  case Smp::ST_Char8:
    return std::string(1, v.charValue);
  case Smp::ST_Bool:
    return v.boolValue ? "true" : "false";
  case Smp::ST_Int8:
    return character ? std::string(1, char(v.int8Value))
                     : std::to_string(int(v.int8Value));
  case Smp::ST_UInt8:
    return character ? std::string(1, char(v.uInt8Value))
                     : std::to_string(unsigned(v.uInt8Value));
  case Smp::ST_Int16:
    return std::to_string(v.int16Value);
  case Smp::ST_UInt16:
    return std::to_string(v.uInt16Value);
  case Smp::ST_Int32:
    return std::to_string(v.int32Value);
  case Smp::ST_UInt32:
    return std::to_string(v.uInt32Value);
  case Smp::ST_Int64:
  case Smp::ST_Duration:
  case Smp::ST_DateTime:
    return std::to_string(v.int64Value);
  case Smp::ST_UInt64:
    return std::to_string(v.uInt64Value);
  case Smp::ST_Float32:
    return sixDecimals(double(v.float32Value));
  case Smp::ST_Float64:
    return sixDecimals(v.float64Value);
  case Smp::ST_String8:
    return v.string8Value ? v.string8Value : "";
  default:
    return "";
  }
}

bool putNewValueToAnySimple(Smp::AnySimple &value, std::string text) {
  Smp::SimpleValue &v = value.value;
  int64_t s = 0;
  uint64_t u = 0;
  switch (value.type) {
  case Smp::ST_Char8:
    v.charValue = text.c_str()[0];
    return true;
  case Smp::ST_Bool: {
    bool b = false;
    if (!parseBool(text, b))
      return false;
    v.boolValue = b;
    return true;
  }
  case Smp::ST_Int8:
  case Smp::ST_Int16:
  case Smp::ST_Int32:
  case Smp::ST_Int64:
  case Smp::ST_Duration:
  case Smp::ST_DateTime:
    if (!parseSigned(text, s))
      return false;
    if (value.type == Smp::ST_Int8)
      v.int8Value = Smp::Int8(s);
    else if (value.type == Smp::ST_Int16)
      v.int16Value = Smp::Int16(s);
    else if (value.type == Smp::ST_Int32)
      v.int32Value = Smp::Int32(s);
    else
      v.int64Value = s;
    return true;
  case Smp::ST_UInt8:
  case Smp::ST_UInt16:
  case Smp::ST_UInt32:
  case Smp::ST_UInt64:
    if (!parseUnsigned(text, u))
      return false;
    if (value.type == Smp::ST_UInt8)
      v.uInt8Value = Smp::UInt8(u);
    else if (value.type == Smp::ST_UInt16)
      v.uInt16Value = Smp::UInt16(u);
    else if (value.type == Smp::ST_UInt32)
      v.uInt32Value = Smp::UInt32(u);
    else
      v.uInt64Value = u;
    return true;
  case Smp::ST_Float32: {
    char *end = nullptr;
    float f = std::strtof(text.c_str(), &end);
    if (end == text.c_str() || (std::isinf(f) && f > 0))
      return false;
    v.float32Value = f;
    return true;
  }
  case Smp::ST_Float64: {
    char *end = nullptr;
    double d = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || (std::isinf(d) && d > 0))
      return false;
    v.float64Value = d;
    return true;
  }
  case Smp::ST_String8:
    value.setString(text.c_str());
    return true;
  default:
    return false;
  }
}

Smp::AnySimple fillAnySimpleFromStrings(std::string typeName,
                                        std::string text) {
  static const std::pair<const char *, Smp::SimpleTypeKind> kinds[] = {
      {"float", Smp::ST_Float32},      {"double", Smp::ST_Float64},
      {"unsignedByte", Smp::ST_UInt8}, {"unsignedShort", Smp::ST_UInt16},
      {"unsignedInt", Smp::ST_UInt32}, {"unsignedLong", Smp::ST_UInt64},
      {"byte", Smp::ST_Int8},          {"short", Smp::ST_Int16},
      {"int", Smp::ST_Int32},          {"long", Smp::ST_Int64},
      {"boolean", Smp::ST_Bool}};
  for (const auto &entry : kinds) {
    if (typeName.find(entry.first) == std::string::npos)
      continue;
    Smp::AnySimple value(entry.second);
    if (putNewValueToAnySimple(value, text))
      return value;
    return Smp::AnySimple();
  }
  return Smp::AnySimple();
}

void copyAnySimple(const Smp::AnySimple &from, Smp::AnySimple &to) {
  if (to.type == Smp::ST_String8 && to.ownsText)
    to.clear();
  to.type = from.type;
  int kind = int(from.type);
  if (kind < 1 || kind > 15)
    return;
  size_t width = 8;
  if (kind <= int(Smp::ST_UInt8))
    width = 1;
  else if (kind <= int(Smp::ST_UInt16))
    width = 2;
  else if (kind <= int(Smp::ST_UInt32) || kind == int(Smp::ST_Float32))
    width = 4;
  std::memcpy(&to.value, &from.value, width);
  to.ownsText = false;
}

double getSeconds(const std::string &duration) {
  static const std::regex pattern(
      "P([[:d:]]+Y)?([[:d:]]+M)?([[:d:]]+D)?T([[:d:]]+H)?([[:d:]]+M)?"
      "([[:d:]]+S|[[:d:]]+\\.[[:d:]]+S)?");
  std::smatch match;
  if (!std::regex_search(duration, match, pattern)) {
    vorn::outs() << "Can not convert scheduler time " << duration << "\n";
    return -1;
  }
  static const double unitSeconds[] = {31556926, 2629743.83, 86400,
                                       3600,     60,         1};
  double seconds = 0;
  for (size_t group = 1; group <= 6; ++group) {
    if (!match[group].matched)
      continue;
    std::string text = match[group].str();
    text.pop_back();
    seconds += std::stod(text) * unitSeconds[group - 1];
  }
  return seconds;
}

} // namespace helper
} // namespace smp2
} // namespace vorn

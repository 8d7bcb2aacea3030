//===- Conversions.cpp - Between run-time types, values and text ----------===//

#include "Smp2Runtime/Support/Conversions.h"

#include "vorn/Support/TypeSystem.h"

#include <cstdio>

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
    result.u8 = value.type == Smp::ST_Bool ? uint8_t(v.boolValue)
                                           : v.uInt8Value;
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

} // namespace helper
} // namespace smp2
} // namespace vorn

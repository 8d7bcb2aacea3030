//===- PropvalPrinting.cpp - Writing property values on output streams ----===//
//
// Commands, reports and tables show property values in one short form:
// numbers in the stream's number formatting, objects by name, interface
// references as object:interface, texts in double quotes, and a fixed
// placeholder for the kinds that have no short text.
//
// The pending width and fill of the stream pad only the first item that is
// written, so a quoted text is padded before its opening quote and a
// reference by its object name; the rest follows unpadded. An item that
// writes nothing (an object without a name) leaves the padding pending, as
// a null text does.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/OutStream.h"

#include "vorn/Buffer.h"
#include "vorn/Interfaces.h"
#include "vorn/Object.h"
#include "vorn/Propval.h"

#include <cstring>

namespace vorn {

OutStream &OutStream::operator<<(const vorn_Propval &value) {
  static const char Null[] = "<null>";
  switch (value.Typ) {
  case voTY_Invalid:
    writePadded("<<unknown>>", 11);
    break;
  case voTY_Intptr:
    *this << (long long)value.IntPtr;
    break;
  case voTY_I8:
    *this << (long long)value.i8;
    break;
  case voTY_I16:
    *this << (long long)value.i16;
    break;
  case voTY_I32:
    *this << (long long)value.i32;
    break;
  case voTY_I64:
    *this << (long long)value.i64;
    break;
  case voTY_Uintptr:
    writeUInt((unsigned long)value.UIntPtr);
    break;
  case voTY_U8:
    writeUInt(value.u8);
    break;
  case voTY_U16:
    writeUInt(value.u16);
    break;
  case voTY_U32:
    writeUInt(value.u32);
    break;
  case voTY_U64:
    writeUInt((unsigned long)value.u64);
    break;
  case voTY_Float:
    writeDouble(double(value.f));
    break;
  case voTY_Double:
    writeDouble(value.d);
    break;
  case voTY_Obj:
    if (!value.Obj)
      writePadded(Null, sizeof(Null) - 1);
    else
      *this << vorn_nameForObject(value.Obj);
    break;
  case voTY_InternalPtr:
    writePadded("<<internal-ptr>>", 16);
    break;
  case voTY_IfaceRef: {
    vorn_Object *obj = value.IfaceRef.Obj;
    const char *objName = vorn_nameForObject(obj);
    const char *ifaceName = vorn_nameForInterface(obj, value.IfaceRef.Iface);
    if (objName)
      *this << objName;
    else
      writePadded(Null, sizeof(Null) - 1);
    write(":", 1);
    if (ifaceName)
      write(ifaceName, std::strlen(ifaceName));
    else
      write(Null, sizeof(Null) - 1);
    break;
  }
  case voTY_IfaceRefArray:
    writePadded("<<iface-array>>", 15);
    break;
  case voTY_String:
    if (!value.String) {
      writePadded(Null, sizeof(Null) - 1);
    } else {
      writePadded("\"", 1);
      write(value.String, std::strlen(value.String));
      write("\"", 1);
    }
    break;
  case voTY_Buffer:
    writePadded("<<buffer(len = ", 15);
    writeUInt(vorn_buffLen(&value.Buffer));
    write(")>>", 3);
    break;
  case voTY_Dict:
    writePadded("<<dictionary>>", 14);
    break;
  case voTY_Vector:
    writePadded("<<vector>>", 10);
    break;
  case voTY_List:
    writePadded("<<list>>", 8);
    break;
  default:
    break;
  }
  return *this;
}

} // namespace vorn

//===- SnapshotTestSupport.h - A model with every kind of saved value ----===//
//
// "SnapDev" has a property of every kind a snapshot saves (each integer
// width, reals, an object, single, fixed-array and growable interface
// references, texts, buffers, a dictionary, vectors and a list) and an
// "ObjectIface" that keeps more values in its model data. fingerprint()
// turns everything an object holds into one text, naming objects and
// interfaces, so that a test compares the state before a save with the
// state after a restore, whatever the addresses.
//
// Every test starts and ends with an empty object system, and the saved
// file goes into a directory of its own.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_SUPPORT_SNAPSHOTTESTSUPPORT_H
#define VORN_TESTS_SUPPORT_SNAPSHOTTESTSUPPORT_H

#include "vorn/Buffer.h"
#include "vorn/Dict.h"
#include "vorn/Interfaces.h"
#include "vorn/List.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Snapshot.h"
#include "vorn/Vector.h"

#include "TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace vorn {
namespace snaptest {

// Builds a test device and turns its whole state into comparable text. registerSnapDev ties struct
// fields to named properties by offset, while the fields after Texts and List that have no
// property travel through the serialise and deserialise callbacks. The fixture clears the object
// system, then makePair registers the class, creates two devices and lets fill give each its own
// values and point it at the other. fingerprint reads the struct directly, not through the
// property calls, so a value restored to the wrong place or kind shows up as different text.
// Strings, buffers, vectors, lists and dictionaries belong to the device and go with
// disposeSnapDev; object pointers and interface references are borrowed.
struct SinkOps {
  void (*ping)(void *obj);
};
// The addresses of these tables are what matters: an interface reference holds one of them, and
// refText turns it back into a name and index. The ping slots are null, so nothing may call
// through them.
inline SinkOps SinkIn = {nullptr};
inline SinkOps LinesIn[2] = {{nullptr}, {nullptr}};

struct SnapDev {
  // Has to stay the first member. createSnapDev hands out its address as the object, and
  // disposeSnapDev, the callbacks and dev() cast that address straight back to SnapDev.
  vorn_Object Super;
  uint8_t U8;
  uint16_t U16;
  uint32_t U32;
  uint64_t U64;
  int8_t I8;
  int16_t I16;
  int32_t I32;
  int64_t I64;
  intptr_t IPtr;
  uintptr_t UPtr;
  float F;
  double D;
  uint16_t Words[3];
  vorn_Object *Peer;
  vorn_IfaceRef Out;
  vorn_IfaceRef Bus[3];
  vorn_IfaceRefArray Clients;
  char *Text;
  // fill never sets this, so it stays null from calloc and covers the null string.
  char *NoText;
  vorn_Buff Buf;
  vorn_Buff Empty;
  vorn_Dict *Dict;
  vorn_Vector Bytes;  // int8_t
  vorn_Vector Floats; // float
  vorn_Vector Bufs;   // buffers
  vorn_Vector Texts;  // strings
  vorn_List List;     // int64_t
  // Model data, saved through the ObjectIface only.
  uint64_t Counters[3];
  char *Names[2];
  vorn_Object *Partner;
  vorn_Vector Samples; // uint16_t
  vorn_IfaceRef Links[3];
};

// A static inside an inline function gives one counter for the whole test program. SetUp resets
// it, so a test can tell how many devices were created since it began.
inline int &createCount() {
  static int count = 0;
  return count;
}

inline vorn_Object *createSnapDev(const char *, int32_t,
                                  const vorn_CreateArg *) {
  ++createCount();
  // The zero fill is relied on later: free accepts the null texts, and a vector whose VecData is
  // null is skipped on disposal and on restore.
  auto *dev = static_cast<SnapDev *>(std::calloc(1, sizeof(SnapDev)));
  dev->Clients = vorn_ifaceRefArrayAlloc(0);
  return &dev->Super;
}

/// Frees a dictionary with the texts and dictionaries it holds: the owner
/// of a dictionary owns what was put into it.
inline void disposeDictDeep(vorn_Dict *dict) {
  if (!dict)
    return;
  // The next key is looked up from the current one, so entries stay in the dictionary during the
  // walk and only what they point to is freed. Objects and interface references are left alone
  // because the dictionary merely borrows them.
  for (const char *key = vorn_dictGetNextKey(dict, nullptr); key;
       key = vorn_dictGetNextKey(dict, key)) {
    vorn_Propval v = vorn_dictGetValue(dict, key);
    if (v.Typ == voTY_String)
      std::free(const_cast<char *>(v.String));
    else if (v.Typ == voTY_Dict)
      disposeDictDeep(v.Dict);
  }
  vorn_dictDispose(dict);
}

inline void disposeSnapDev(void *obj) {
  auto *dev = static_cast<SnapDev *>(obj);
  // Peer, Partner and the references get no free here: they point at other devices, which are
  // disposed on their own.
  std::free(dev->Text);
  std::free(dev->NoText);
  std::free(dev->Names[0]);
  std::free(dev->Names[1]);
  vorn_ifaceRefArrayDispose(&dev->Clients);
  vorn_buffDispose(&dev->Buf);
  vorn_buffDispose(&dev->Empty);
  // A vector's texts are the pushes' duplicates; the vector leaves them.
  if (dev->Texts.VecData)
    for (uint32_t i = 0; i < dev->Texts.Size; ++i)
      std::free(const_cast<char *>(
          static_cast<const char **>(dev->Texts.VecData)[i]));
  // Has to come after the loop over Texts, since this releases the storage in which the text
  // pointers stand.
  for (vorn_Vector *vec :
       {&dev->Bytes, &dev->Floats, &dev->Bufs, &dev->Texts, &dev->Samples})
    if (vec->VecData)
      vorn_vecDispose(vec);
  vorn_listDispose(&dev->List);
  disposeDictDeep(dev->Dict);
  std::free(dev);
}

// The model data: every value that no property holds.
inline void serialiseSnapDev(void *obj, const char *, void *extra) {
  auto *dev = static_cast<SnapDev *>(obj);
  // Each call passes the address of the first element and a count, so the arrays decay by
  // themselves while the single fields need an ampersand. Names, kinds and counts have to agree
  // with deserialiseSnapDev, which drops a value of another kind.
  vorn_serialiseProp(extra, "counters", voTY_U64, 3, dev->Counters);
  vorn_serialiseProp(extra, "names", voTY_String, 2, dev->Names);
  vorn_serialiseProp(extra, "partner", voTY_Obj, 1, &dev->Partner);
  vorn_serialiseProp(extra, "samples", voTY_Vector, 1, &dev->Samples);
  vorn_serialiseProp(extra, "links", voTY_IfaceRef, 3, dev->Links);
}

// A model checks the kind of what it reads back: a damaged file may hold
// anything under its names.
inline void deserialiseSnapDev(void *obj, const char *, void *extra) {
  auto *dev = static_cast<SnapDev *>(obj);
  // Bounded by the saved length and by the array: a longer list in the file cannot write past
  // Counters, and a shorter one leaves the remaining elements as they were.
  for (int i = 0; i < vorn_checkpointGetLength(extra, "counters") && i < 3;
       ++i) {
    vorn_Propval counter = vorn_checkpointGetValue(extra, "counters", i);
    if (counter.Typ == voTY_U64)
      dev->Counters[i] = counter.u64;
  }
  for (int i = 0; i < vorn_checkpointGetLength(extra, "names") && i < 2; ++i) {
    vorn_Propval name = vorn_checkpointGetValue(extra, "names", i);
    if (name.Typ != voTY_String)
      continue;
    // The old name goes first, so restoring over a filled device does not leak it. A value of the
    // wrong kind has already been skipped, which keeps the old name intact.
    std::free(dev->Names[i]);
    // A null text comes back as this marker. The marker string is itself freed here, while any
    // other text is kept and becomes the device's own, to be freed by disposeSnapDev. After fill,
    // Names[1] is null and must read back as null, not as the marker.
    if (std::strcmp(name.String, "<<vorn-string-nullptr>>") == 0) {
      std::free(const_cast<char *>(name.String));
      dev->Names[i] = nullptr;
    } else {
      dev->Names[i] = const_cast<char *>(name.String);
    }
  }
  vorn_Propval partner = vorn_checkpointGetValue(extra, "partner", 0);
  if (partner.Typ == voTY_Obj)
    dev->Partner = partner.Obj;
  vorn_Propval samples = vorn_checkpointGetValue(extra, "samples", 0);
  if (samples.Typ == voTY_Vector) {
    // The assignment below overwrites the vector's header, so storage already held has to be
    // released before it.
    if (dev->Samples.VecData)
      vorn_vecDispose(&dev->Samples);
    // Copies the header only; the device takes over the storage behind it and disposeSnapDev
    // releases it.
    dev->Samples = samples.Vector;
  }
  // Reads through the vorn_snapshot functions where the values above use the vorn_checkpoint ones,
  // so both sets are exercised.
  for (int i = 0; i < vorn_snapshotGetLength(extra, "links") && i < 3; ++i) {
    vorn_Propval link = vorn_snapshotGetValue(extra, "links", i);
    if (link.Typ == voTY_IfaceRef)
      dev->Links[i] = link.IfaceRef;
  }
}

inline vorn_ObjectIface SnapDevObjectIface = {
    serialiseSnapDev, deserialiseSnapDev, nullptr, nullptr, nullptr};

// The name parameter lets a test register the same model under a second class name.
inline vorn_Class *registerSnapDev(const char *name = "SnapDev") {
  vorn_Class *cls = vorn_registerClass(name, createSnapDev, disposeSnapDev);
  vorn_addInterface(cls, "ObjectIface", "ObjectIface", &SnapDevObjectIface, 0,
                    "");
  vorn_addInterface(cls, "sink", "SinkIface", &SinkIn, 0, "");
  // Takes the first element, the count and the stride, so "lines[1]" resolves to &LinesIn[1].
  vorn_addInterfaceArray(cls, "lines", "SinkIface", &LinesIn[0], 2,
                         sizeof(SinkOps), "");
  // One row per property: where the field lies, its kind, and how many elements it has, 3 for
  // "words" and 1 for the rest. Counters, Names, Partner, Samples and Links have no row because
  // the ObjectIface callbacks carry them; a new field needs either a row here or a line in both
  // callbacks.
  struct Decl {
    const char *Name;
    size_t Offset;
    vorn_Type Kind;
    int Count;
  } const decls[] = {
      {"u8", offsetof(SnapDev, U8), voTY_U8, 1},
      {"u16", offsetof(SnapDev, U16), voTY_U16, 1},
      {"u32", offsetof(SnapDev, U32), voTY_U32, 1},
      {"u64", offsetof(SnapDev, U64), voTY_U64, 1},
      {"i8", offsetof(SnapDev, I8), voTY_I8, 1},
      {"i16", offsetof(SnapDev, I16), voTY_I16, 1},
      {"i32", offsetof(SnapDev, I32), voTY_I32, 1},
      {"i64", offsetof(SnapDev, I64), voTY_I64, 1},
      {"iptr", offsetof(SnapDev, IPtr), voTY_Intptr, 1},
      {"uptr", offsetof(SnapDev, UPtr), voTY_Uintptr, 1},
      {"f", offsetof(SnapDev, F), voTY_Float, 1},
      {"d", offsetof(SnapDev, D), voTY_Double, 1},
      {"words", offsetof(SnapDev, Words), voTY_U16, 3},
      {"peer", offsetof(SnapDev, Peer), voTY_Obj, 1},
      {"clients", offsetof(SnapDev, Clients), voTY_IfaceRefArray, 1},
      {"text", offsetof(SnapDev, Text), voTY_String, 1},
      {"noText", offsetof(SnapDev, NoText), voTY_String, 1},
      {"buf", offsetof(SnapDev, Buf), voTY_Buffer, 1},
      {"empty", offsetof(SnapDev, Empty), voTY_Buffer, 1},
      {"dict", offsetof(SnapDev, Dict), voTY_Dict, 1},
      {"bytes", offsetof(SnapDev, Bytes), voTY_Vector, 1},
      {"floats", offsetof(SnapDev, Floats), voTY_Vector, 1},
      {"bufs", offsetof(SnapDev, Bufs), voTY_Vector, 1},
      {"texts", offsetof(SnapDev, Texts), voTY_Vector, 1},
      {"list", offsetof(SnapDev, List), voTY_List, 1},
  };
  for (const Decl &d : decls)
    vorn_addProperty(cls, d.Name, int(d.Offset), d.Kind, d.Count, nullptr,
                     nullptr, "");
  // Fixed references are declared apart from the table because they also name the interface they
  // accept. The growable "clients" is an ordinary row above.
  vorn_addInterfaceReference(cls, "out", offsetof(SnapDev, Out), "SinkIface", 1,
                             0, nullptr, nullptr, "");
  vorn_addInterfaceReference(cls, "bus", offsetof(SnapDev, Bus), "SinkIface", 3,
                             0, nullptr, nullptr, "");
  return cls;
}

// The name has to belong to a SnapDev, as the cast checks nothing. A null object stays null and
// fingerprint prints it as "<no object>".
inline SnapDev *dev(const char *name) {
  return reinterpret_cast<SnapDev *>(vorn_objectForName(name));
}

inline vorn_Buff makeBuffer(const std::vector<uint8_t> &bytes) {
  vorn_Buff b = vorn_buffCreate(uint32_t(bytes.size()));
  // The data pointer of an empty vector may be null, and memcpy must not be given a null pointer
  // even for zero bytes.
  if (!bytes.empty())
    std::memcpy(vorn_buffWritableData(&b), bytes.data(), bytes.size());
  return b;
}

// Clears the whole value before setting the kind, so bytes that a narrow value does not cover read
// as zero when valueText prints u64.
inline vorn_Propval value(vorn_Type kind) {
  vorn_Propval pv;
  std::memset(&pv, 0, sizeof pv);
  pv.Typ = kind;
  return pv;
}

/// Gives every field of the device a value of its own, and connects it.
inline void fill(SnapDev *d, SnapDev *other, int seed) {
  // Expects a freshly created device, since the owned fields are overwritten without being
  // released, and a small seed, so the narrow types do not wrap. The unsigned values lie above the
  // signed maximum of their width, for example 200 over 127 and 60000 over 32767, so reading one
  // back as signed changes the text.
  d->U8 = uint8_t(200 + seed);
  d->U16 = uint16_t(60000 + seed);
  d->U32 = 4000000000u + uint32_t(seed);
  // Needs more than the 53 bits a double holds exactly, so a trip through a floating-point number
  // would lose the low digits.
  d->U64 = 0xFEDCBA9876543210ull + uint64_t(seed);
  d->I8 = int8_t(-100 - seed);
  d->I16 = int16_t(-30000 - seed);
  d->I32 = -2000000000 - seed;
  d->I64 = -0x123456789ABCDEFll - seed;
  d->IPtr = -1 - seed;
  d->UPtr = ~uintptr_t(0) - uintptr_t(seed);
  d->F = 1.5f + float(seed);
  // Far below the range of a float, where it would collapse to zero.
  d->D = -2.25e-300 * (seed + 1);
  d->Words[0] = 1;
  d->Words[1] = uint16_t(65535 - seed);
  d->Words[2] = 3;
  d->Peer = &other->Super;
  vorn_connect(&d->Super, "out", &other->Super, "sink");
  // bus[1] is left unconnected, so a gap inside a fixed array has to survive as well. It prints as
  // "-".
  vorn_connect(&d->Super, "bus[0]", &other->Super, "lines[1]");
  vorn_connect(&d->Super, "bus[2]", &other->Super, "sink");
  // Two connections to the same growable reference, so both its length and its order are put to
  // the test.
  vorn_connect(&d->Super, "clients", &other->Super, "lines[0]");
  vorn_connect(&d->Super, "clients", &other->Super, "sink");
  vorn_setValue(
      &d->Super, "text",
      [&] {
        // Goes through vorn_setValue instead of into the field because disposeSnapDev frees Text,
        // which must therefore never point at a literal. Seed 0 gives plain text; any other seed
        // gives a two-byte character, quotes and a newline, which JSON has to carry unchanged.
        vorn_Propval pv = value(voTY_String);
        pv.String = seed ? "caf\xc3\xa9 \"quoted\"\n" : "plain";
        return pv;
      }(),
      0);
  // Starts with a zero byte, so code that treated the buffer as a C string would lose all of it.
  d->Buf = makeBuffer({0, 1, 255, uint8_t(seed)});
  d->Empty = makeBuffer({});

  d->Dict = vorn_dictCreate();
  vorn_dictInsertValue(d->Dict, "count", vorn_unsignedPropval(voTY_U32, 7));
  vorn_dictInsertValue(d->Dict, "delta", vorn_signedPropval(voTY_I64, -1));
  vorn_dictInsertValue(d->Dict, "wide", vorn_signedPropval(voTY_Intptr, -5));
  vorn_dictInsertValue(d->Dict, "big",
                       vorn_unsignedPropval(voTY_U64, 0xFFFFFFFF00000001ull));
  vorn_dictInsertValue(d->Dict, "ratio",
                       vorn_floatingPointPropval(voTY_Double, 0.125));
  vorn_Propval who = value(voTY_Obj);
  who.Obj = &other->Super;
  vorn_dictInsertValue(d->Dict, "who", who);
  vorn_Propval name = value(voTY_String);
  // A heap copy, because disposeDictDeep frees each string it finds.
  name.String = strdup("dict text");
  vorn_dictInsertValue(d->Dict, "name", name);
  vorn_Propval ref = value(voTY_IfaceRef);
  ref.IfaceRef = vorn_getInterfaceRef(&other->Super, "lines", 1);
  vorn_dictInsertValue(d->Dict, "ref", ref);
  vorn_Propval inner = value(voTY_Dict);
  inner.Dict = vorn_dictCreate();
  vorn_dictInsertValue(inner.Dict, "deep", vorn_signedPropval(voTY_I8, -8));
  // From here the outer dictionary owns the inner one, and disposeDictDeep reaches it by
  // recursion.
  vorn_dictInsertValue(d->Dict, "inner", inner);

  d->Bytes = vorn_vecCreate(voTY_I8);
  for (int v : {-1, 0, 127, -128})
    vorn_vecPush(&d->Bytes, vorn_signedPropval(voTY_I8, v));
  d->Floats = vorn_vecCreate(voTY_Float);
  vorn_vecPush(&d->Floats, vorn_floatingPointPropval(voTY_Float, 1.5));
  vorn_vecPush(&d->Floats, vorn_floatingPointPropval(voTY_Float, -0.1));
  d->Bufs = vorn_vecCreate(voTY_Buffer);
  vorn_Propval buf = value(voTY_Buffer);
  buf.Buffer = makeBuffer({9, 8});
  vorn_vecPush(&d->Bufs, buf);
  buf.Buffer = makeBuffer({});
  vorn_vecPush(&d->Bufs, buf);
  d->Texts = vorn_vecCreate(voTY_String);
  vorn_Propval text = value(voTY_String);
  // Literals are fine here since the vector keeps duplicates. The empty text in the middle must
  // stay distinct from a null one.
  for (const char *t : {"one", "", "three"}) {
    text.String = t;
    vorn_vecPush(&d->Texts, text);
  }
  d->List = vorn_listCreate(voTY_I64);
  // The second value, 2 to the 40th, does not fit in 32 bits.
  for (int64_t v : {int64_t(-1), int64_t(1) << 40, int64_t(seed)})
    vorn_listAppend(&d->List, vorn_signedPropval(voTY_I64, v));

  d->Counters[0] = 1;
  // This is 2 to the 32nd, which would turn into 0 if cut to 32 bits.
  d->Counters[1] = 4294967296ull;
  d->Counters[2] = ~0ull - uint64_t(seed);
  // Names[1] stays null on purpose of the marker path in deserialiseSnapDev.
  d->Names[0] = strdup("first");
  d->Partner = &other->Super;
  d->Samples = vorn_vecCreate(voTY_U16);
  vorn_vecPush(&d->Samples, vorn_unsignedPropval(voTY_U16, 65535));
  vorn_vecPush(&d->Samples, vorn_unsignedPropval(voTY_U16, uint64_t(seed)));
  d->Links[0] = vorn_getInterfaceRef(&other->Super, "sink", 0);
  d->Links[2] = vorn_getInterfaceRef(&other->Super, "lines", 1);
}

// Gives, for example, "b:lines[1]". An unset reference prints "-", and one with an interface but
// no object prints "<half>", so a half-restored reference cannot pass for an empty one.
inline std::string refText(const vorn_IfaceRef &r) {
  if (!r.Obj)
    return r.Iface ? "<half>" : "-";
  const char *iface = vorn_getInterfaceName(r.Obj, r.Iface);
  return std::string(r.Obj->Name) + ":" + (iface ? iface : "?") + "[" +
         std::to_string(vorn_indexForInterface(r.Obj, r.Iface)) + "]";
}

inline std::string objText(const vorn_Object *o) { return o ? o->Name : "-"; }

inline std::string bufText(const vorn_Buff &b) {
  // Keeps a buffer without storage ("nobuf") apart from one of length zero ("buf()").
  if (!b.data0)
    return "nobuf";
  std::string s = "buf(";
  const uint8_t *data = vorn_buffReadableData(&b);
  for (uint32_t i = 0; i < vorn_buffLen(&b); ++i)
    s += std::to_string(data[i]) + " ";
  return s + ")";
}

// Declared ahead because the container functions below call it for their elements and it calls
// them for nested containers.
inline std::string valueText(const vorn_Propval &v);

inline std::string dictText(const vorn_Dict *d) {
  if (!d)
    return "nodict";
  std::string s = "{";
  for (const char *k = vorn_dictGetNextKey(d, nullptr); k;
       k = vorn_dictGetNextKey(d, k))
    s += std::string(k) + "=" + valueText(vorn_dictGetValue(d, k)) + ",";
  return s + "}";
}

inline std::string vecText(const vorn_Vector &v) {
  std::string s = "vec<" + std::to_string(v.Typ) + ">[";
  // A vector that was never created has no storage, and this keeps it apart from a created but
  // empty one, which prints "[]".
  if (!v.VecData)
    return s + "nostorage]";
  auto *base = static_cast<const unsigned char *>(v.VecData);
  for (uint32_t i = 0; i < v.Size; ++i) {
    vorn_Propval pv = value(v.Typ);
    // Copies the raw element to the address the value members share with u64, as many bytes as the
    // kind takes. On a little-endian host an int8_t of -1 fills one byte and prints as 255, which
    // is fine as both sides of a comparison are printed the same way.
    std::memcpy(&pv.u64, base + i * elementSizes[v.Typ], elementSizes[v.Typ]);
    s += valueText(pv) + ",";
  }
  return s + "]";
}

inline std::string listText(const vorn_List &l) {
  std::string s = "list<" + std::to_string(l.Typ) + ">[";
  for (vorn_ListNode *n = vorn_listGetHead(&l); n; n = vorn_listGetNext(n))
    s += valueText(vorn_listNodeGetVal(n)) + ",";
  return s + "]";
}

inline std::string valueText(const vorn_Propval &v) {
  std::ostringstream os;
  // The kind leads the text, so a value that returns with the same digits but another kind still
  // differs.
  os << v.Typ << ":";
  switch (v.Typ) {
  case voTY_Float:
    os << v.f;
    break;
  case voTY_Double:
    os << v.d;
    break;
  case voTY_Obj:
    os << objText(v.Obj);
    break;
  case voTY_IfaceRef:
    os << refText(v.IfaceRef);
    break;
  case voTY_String:
    os << (v.String ? v.String : "<null>");
    break;
  case voTY_Buffer:
    os << bufText(v.Buffer);
    break;
  case voTY_Dict:
    os << dictText(v.Dict);
    break;
  case voTY_Vector:
    os << vecText(v.Vector);
    break;
  case voTY_List:
    os << listText(v.List);
    break;
  default:
    // Integers of every width and sign print as their 64-bit pattern: an int64_t of -1 reads
    // 18446744073709551615.
    os << v.u64;
  }
  return os.str();
}

/// Everything the device holds, as one text.
inline std::string fingerprint(const SnapDev *d) {
  if (!d)
    return "<no object>";
  std::ostringstream os;
  // The 8-bit fields are widened first, as a stream would print them as characters.
  os << "u8=" << unsigned(d->U8) << " u16=" << d->U16 << " u32=" << d->U32
     << " u64=" << d->U64 << " i8=" << int(d->I8) << " i16=" << d->I16
     << " i32=" << d->I32 << " i64=" << d->I64 << " iptr=" << d->IPtr
     << " uptr=" << d->UPtr << " f=" << d->F << " d=" << d->D
     << " words=" << d->Words[0] << "," << d->Words[1] << "," << d->Words[2]
     << " peer=" << objText(d->Peer) << " out=" << refText(d->Out) << " bus=";
  for (const vorn_IfaceRef &r : d->Bus)
    os << refText(r) << ",";
  os << " clients=";
  for (uint32_t i = 0; i < d->Clients.Size; ++i)
    os << refText(d->Clients.Ifaces[i]) << ",";
  os << " text=" << (d->Text ? d->Text : "<null>")
     << " noText=" << (d->NoText ? d->NoText : "<null>")
     << " buf=" << bufText(d->Buf) << " empty=" << bufText(d->Empty)
     << " dict=" << dictText(d->Dict) << " bytes=" << vecText(d->Bytes)
     << " floats=" << vecText(d->Floats) << " bufs=" << vecText(d->Bufs)
     << " texts=" << vecText(d->Texts) << " list=" << listText(d->List)
     << " counters=" << d->Counters[0] << "," << d->Counters[1] << ","
     << d->Counters[2] << " names=" << (d->Names[0] ? d->Names[0] : "<null>")
     << "," << (d->Names[1] ? d->Names[1] : "<null>")
     << " partner=" << objText(d->Partner) << " samples=" << vecText(d->Samples)
     << " links=";
  for (const vorn_IfaceRef &r : d->Links)
    os << refText(r) << ",";
  // These two live in the object header and have no row in the property table, but they are part
  // of the state to compare.
  os << " logging=" << d->Super.LoggingFlags << " time="
     << objText(reinterpret_cast<vorn_Object *>(d->Super.TimeSource));
  return os.str();
}

/// The fingerprints of the named devices, one text.
inline std::string fingerprints(std::initializer_list<const char *> names) {
  std::string all;
  for (const char *name : names)
    all += std::string(name) + ": " + fingerprint(dev(name)) + "\n";
  return all;
}

/// An empty object system before and after every test, a directory for the
/// files, and the log messages collected.
class SnapshotFixture : public ::testing::Test {
protected:
  void SetUp() override {
    vorn_objsysClear();
    createCount() = 0;
    logged().clear();
    // The callback is a plain function pointer, so the lambda cannot capture the fixture; that is
    // why the messages go to the static list behind logged(). It is installed after the list is
    // emptied.
    vorn_logSetAdvancedFunc([](void *, vorn_Object *, unsigned, vorn_LogLevel,
                               const char *msg) { logged().push_back(msg); },
                            nullptr);
  }
  void TearDown() override {
    vorn_logSetDefaultFile(stdout);
    vorn_objsysClear();
  }

  static std::vector<std::string> &logged() {
    static std::vector<std::string> messages;
    return messages;
  }

  /// Two connected devices "a" and "b" with values of their own.
  void makePair() {
    // The class comes first, then both devices, and only then fill, because each device is
    // connected to the other by its interfaces.
    registerSnapDev();
    vorn_createObject("SnapDev", "a", nullptr);
    vorn_createObject("SnapDev", "b", nullptr);
    fill(dev("a"), dev("b"), 0);
    fill(dev("b"), dev("a"), 1);
    vorn_setTimeSource(&dev("b")->Super, &dev("a")->Super);
    // Wider than 32 bits, so a restore that kept only the low half would give 0x23456789.
    dev("a")->Super.LoggingFlags = 0x123456789ull;
  }

  std::string file(const std::string &name = "snap.json") { return Dir / name; }

  static nlohmann::json parseFile(const std::string &path) {
    // A file that cannot be read comes back as an empty text, for which the parser throws, so the
    // test fails instead of comparing nothing.
    return nlohmann::json::parse(test::readWhole(path));
  }

  // googletest makes a new fixture object for each test, so the directory exists before SetUp and
  // is removed after TearDown.
  test::TempDir Dir;
};

} // namespace snaptest
} // namespace vorn

#endif

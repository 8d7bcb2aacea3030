//===- ConnectionsTest.cpp - vorn_connect over every reference kind -------===//

#include "InterfaceTestSupport.h"

#include "vorn/Support/NewObjectSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::test;

namespace {

class ConnectionsTest : public ObjsysTest {
protected:
  void SetUp() override {
    ObjsysTest::SetUp();
    ASSERT_NE(registerTestDev(), nullptr);
    ASSERT_NE(registerHubDev(), nullptr);
    A = make("a");
    B = make("b");
    C = make("c");
    Hub =
        reinterpret_cast<HubDev *>(vorn_createObject("HubDev", "hub", nullptr));
    ASSERT_NE(Hub, nullptr);
  }

  static TestDev *make(const char *name) {
    return reinterpret_cast<TestDev *>(
        vorn_createObject("TestDev", name, nullptr));
  }
  static vorn_Object *obj(TestDev *dev) { return &dev->Header; }
  static vorn_Object *obj(HubDev *hub) { return &hub->Header; }

  static void expectRef(const vorn_IfaceRef &ref, const void *o,
                        const void *iface) {
    EXPECT_EQ(static_cast<const void *>(ref.Obj), o);
    EXPECT_EQ(ref.Iface, iface);
  }

  TestDev *A = nullptr;
  TestDev *B = nullptr;
  TestDev *C = nullptr;
  HubDev *Hub = nullptr;
};

//===----------------------------------------------------------------------===//
// Ports
//===----------------------------------------------------------------------===//

TEST_F(ConnectionsTest, PortToPortSetsBothReferences) {
  ASSERT_EQ(vorn_connect(obj(A), "irq", obj(B), "irqIn"), 0);
  expectRef(A->Irq, B, &IrqIn);
  expectRef(B->Irq, A, &IrqIn);
  EXPECT_TRUE(takeMessages().empty());

  // B's single reference is taken: C's own reference is written, the way
  // back is refused.
  EXPECT_EQ(vorn_connect(obj(C), "irq", obj(B), "irqIn"), -1);
  expectRef(C->Irq, B, &IrqIn);
  expectRef(B->Irq, A, &IrqIn);
  ASSERT_EQ(Log().size(), 1u);
  EXPECT_EQ(Log()[0].Message,
            "property 'irq' is full, cannot add more connections");
  EXPECT_EQ(Log()[0].Obj, obj(C));
  EXPECT_EQ(Log()[0].Level, voLL_Error);
}

TEST_F(ConnectionsTest, PortWithReferenceArrayTakesEveryCaller) {
  TestDev *devs[] = {A, B, C};
  for (TestDev *dev : devs)
    EXPECT_EQ(vorn_connect(obj(dev), "irq", obj(Hub), "hubIn"), 0);
  ASSERT_EQ(Hub->Callers.Size, 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    expectRef(devs[i]->Irq, Hub, &HubIn);
    expectRef(vorn_ifaceRefArrayGet(&Hub->Callers, i), devs[i], &IrqIn);
  }
  EXPECT_TRUE(takeMessages().empty());
}

TEST_F(ConnectionsTest, OnlyBothPortsLinkBack) {
  // "out" is no port: B learns nothing of A.
  EXPECT_EQ(vorn_connect(obj(A), "out", obj(B), "irqIn"), 0);
  expectRef(A->Out, B, &IrqIn);
  expectRef(B->Irq, nullptr, nullptr);
  // "lines" pairs with no property of B.
  EXPECT_EQ(vorn_connect(obj(A), "irq", obj(B), "lines[1]"), 0);
  expectRef(A->Irq, B, &Lines[1]);
  expectRef(B->Irq, nullptr, nullptr);
}

//===----------------------------------------------------------------------===//
// The kinds of reference properties
//===----------------------------------------------------------------------===//

TEST_F(ConnectionsTest, ResultsOverThePropertyKinds) {
  struct Case {
    const char *What;
    const char *Prop;
    const char *Iface;
    int Result;
  };
  const Case cases[] = {
      {"single reference", "out", "irqIn", 0},
      {"single reference by index", "out[0]", "irqIn", 0},
      {"single reference index beyond", "out[1]", "irqIn", -1},
      {"fixed array element", "bus[2]", "busIn", 0},
      {"fixed array index beyond", "bus[3]", "busIn", -1},
      {"fixed array negative index", "bus[-1]", "busIn", -1},
      {"reference array", "clients", "lines[1]", 0},
      {"vector of references", "refs", "irqIn", 0},
      {"vector of numbers", "words", "irqIn", -1},
      {"number property", "counter", "irqIn", -1},
      {"missing property", "nothing", "irqIn", -1},
      {"missing interface", "out", "nothing", -1},
      {"interface element beyond", "out[0]", "lines[2]", -1},
      {"interface element inside", "out[0]", "lines[1]", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(vorn_connect(obj(A), c.Prop, obj(B), c.Iface), c.Result);
    // None of these failures is reported.
    EXPECT_TRUE(takeMessages().empty());
  }
  // The index beyond the fixed array wrote nothing anywhere.
  expectRef(A->Bus[0], nullptr, nullptr);
  expectRef(A->Bus[1], nullptr, nullptr);
  expectRef(A->Bus[2], B, &BusIn);
}

TEST_F(ConnectionsTest, NullArgumentsAreReported) {
  struct Case {
    vorn_Object *From;
    const char *Prop;
    vorn_Object *To;
    const char *Iface;
    const char *Message;
  };
  const Case cases[] = {
      {nullptr, "out", obj(B), "irqIn", "vorn_connect: A/PropName is null"},
      {obj(A), nullptr, obj(B), "irqIn", "vorn_connect: A/PropName is null"},
      {obj(A), "out", nullptr, "irqIn", "vorn_connect: B/IfaceName is null"},
      {obj(A), "out", obj(B), nullptr, "vorn_connect: B/IfaceName is null"},
      {nullptr, nullptr, nullptr, nullptr, "vorn_connect: A/PropName is null"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Message);
    EXPECT_EQ(vorn_connect(c.From, c.Prop, c.To, c.Iface), -1);
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(Log()[0].Message, c.Message);
    EXPECT_EQ(Log()[0].Obj,
              std::string(c.Message).find("A/") != std::string::npos ? c.From
                                                                     : c.To);
    Log().clear();
  }
}

TEST_F(ConnectionsTest, MalformedIndexIsReported) {
  EXPECT_EQ(vorn_connect(obj(A), "bus[x]", obj(B), "busIn"), -1);
  EXPECT_EQ(vorn_connect(obj(A), "bus", obj(B), "busIn[]"), -1);
  EXPECT_EQ(takeMessages().size(), 2u);
}

TEST_F(ConnectionsTest, SingleReferenceIsFullUntilIndexed) {
  ASSERT_EQ(vorn_connect(obj(A), "out", obj(B), "irqIn"), 0);
  EXPECT_EQ(vorn_connect(obj(A), "out", obj(C), "irqIn"), -1);
  EXPECT_EQ(takeMessages(),
            std::vector<std::string>{"property array 'out' is full"});
  expectRef(A->Out, B, &IrqIn);
  // The index replaces what is there.
  EXPECT_EQ(vorn_connect(obj(A), "out[0]", obj(C), "irqIn"), 0);
  expectRef(A->Out, C, &IrqIn);
}

TEST_F(ConnectionsTest, FixedArrayFillsTheFirstFreeElement) {
  TestDev *targets[] = {B, C, A};
  vorn_connect(obj(A), "bus[1]", obj(A), "busIn");
  // Free elements are 0 and 2, taken in order.
  EXPECT_EQ(vorn_connect(obj(A), "bus", obj(B), "busIn"), 0);
  EXPECT_EQ(vorn_connect(obj(A), "bus", obj(C), "busIn"), 0);
  expectRef(A->Bus[0], targets[0], &BusIn);
  expectRef(A->Bus[1], A, &BusIn);
  expectRef(A->Bus[2], targets[1], &BusIn);
  EXPECT_EQ(vorn_connect(obj(A), "bus", obj(B), "busIn"), -1);
  EXPECT_EQ(takeMessages(),
            std::vector<std::string>{"property array 'bus' is full"});
}

TEST_F(ConnectionsTest, ReferenceArrayGrowsWithoutLimit) {
  for (int i = 0; i < 9; ++i)
    ASSERT_EQ(vorn_connect(obj(A), "clients", obj(i % 2 ? B : C), "lines[1]"),
              0);
  ASSERT_EQ(A->Clients.Size, 9u);
  EXPECT_EQ(A->Clients.Reserved, 16u);
  for (uint32_t i = 0; i < 9; ++i)
    expectRef(vorn_ifaceRefArrayGet(&A->Clients, i), i % 2 ? B : C, &Lines[1]);
}

TEST_F(ConnectionsTest, VectorPropertyHoldsTheLongerVector) {
  for (int i = 0; i < 10; ++i)
    ASSERT_EQ(
        vorn_connect(obj(A), "refs", obj(B), i % 2 ? "lines[1]" : "irqIn"), 0);
  ASSERT_EQ(vorn_vecGetSize(&A->Refs), 10u);
  const vorn_IfaceRef *refs =
      static_cast<const vorn_IfaceRef *>(vorn_vecGetData(&A->Refs));
  for (int i = 0; i < 10; ++i)
    expectRef(refs[i], B, i % 2 ? static_cast<void *>(&Lines[1]) : &IrqIn);
  EXPECT_EQ(vorn_vecGetSize(&A->Words), 0u);
}

TEST_F(ConnectionsTest, WritesGoThroughTheModelWriter) {
  EXPECT_EQ(vorn_connect(obj(A), "watched", obj(B), "irqIn"), 0);
  EXPECT_EQ(A->WatchedWrites, 1);
  expectRef(A->Watched, B, &IrqIn);
  // The free element is found through the reader too.
  EXPECT_EQ(vorn_connect(obj(A), "watched", obj(C), "irqIn"), -1);
  EXPECT_EQ(A->WatchedWrites, 1);
  EXPECT_EQ(takeMessages(),
            std::vector<std::string>{"property array 'watched' is full"});
}

TEST_F(ConnectionsTest, ClassObjectsOfferNoTarget) {
  vorn_Object *cls = vorn_objectForName("TestDev");
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(vorn_connect(obj(A), "out", cls, "irqIn"), -1);
  EXPECT_EQ(vorn_connect(cls, "out", obj(B), "irqIn"), -1);
  expectRef(A->Out, nullptr, nullptr);
}

//===----------------------------------------------------------------------===//
// Interface types
//===----------------------------------------------------------------------===//

struct TypedDev {
  vorn_Object Header;
  vorn_IfaceRef Plain;
  vorn_IfaceRef Qualified;
  vorn_IfaceRef Label;
  vorn_IfaceRef ObjectOnly;
  vorn_IfaceRefArray Callers;
};

/// References declared with a published type, the same type in the vorn
/// namespace, a type no class publishes, a published type that also takes
/// "BusIface", and a growable array of a published type.
vorn_Class *registerTypedDev() {
  vorn_Class *cls = vorn_registerClass(
      "TypedDev",
      [](const char *, int32_t, const vorn_CreateArg *) {
        TypedDev *dev = new TypedDev();
        dev->Callers = vorn_ifaceRefArrayAlloc(0);
        return &dev->Header;
      },
      [](void *obj) {
        TypedDev *dev = static_cast<TypedDev *>(obj);
        vorn_ifaceRefArrayDispose(&dev->Callers);
        delete dev;
      });
  vorn_addInterfaceReference(cls, "plain", offsetof(TypedDev, Plain),
                             "IrqIface", 1, 0, nullptr, nullptr, "");
  vorn_addInterfaceReference(cls, "qualified", offsetof(TypedDev, Qualified),
                             "vorn::IrqIface", 1, 0, nullptr, nullptr, "");
  vorn_addInterfaceReference(cls, "label", offsetof(TypedDev, Label),
                             "UnpublishedIface", 1, 0, nullptr, nullptr, "");
  vorn_addInterfaceReference(cls, "objectOnly", offsetof(TypedDev, ObjectOnly),
                             "IrqIface", 1, 0, nullptr, nullptr, "");
  vorn_acceptInterfaceType(cls, "objectOnly", "BusIface");
  vorn_addProperty(cls, "callers", offsetof(TypedDev, Callers),
                   voTY_IfaceRefArray, 1, nullptr, nullptr, "");
  vorn_requireInterface(cls, "callers", "IrqIface");
  return cls;
}

TEST_F(ConnectionsTest, InterfaceOfAnotherPublishedTypeIsRefused) {
  ASSERT_NE(registerTypedDev(), nullptr);
  vorn_Object *typed = vorn_createObject("TypedDev", "typed", nullptr);
  ASSERT_NE(typed, nullptr);
  TypedDev *dev = reinterpret_cast<TypedDev *>(typed);
  struct Case {
    const char *Prop;
    const char *Iface;
    vorn_IfaceRef *Stored;
    const char *Message; // null: connected
  };
  const Case cases[] = {
      {"plain", "irqIn", &dev->Plain, nullptr},
      {"plain[0]", "busIn", &dev->Plain,
       "property 'plain[0]' takes interfaces of type IrqIface, not b:busIn of "
       "type BusIface"},
      {"qualified", "lines[1]", &dev->Qualified, nullptr},
      {"qualified[0]", "busIn", &dev->Qualified,
       "property 'qualified[0]' takes interfaces of type vorn::IrqIface, not "
       "b:busIn of type BusIface"},
      {"label", "busIn", &dev->Label, nullptr},
      {"objectOnly", "busIn", &dev->ObjectOnly, nullptr},
      {"objectOnly[0]", "irqIn", &dev->ObjectOnly, nullptr},
      {"callers", "busIn", nullptr,
       "property 'callers' takes interfaces of type IrqIface, not b:busIn of "
       "type BusIface"},
      {"callers", "irqIn", nullptr, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.Prop) + " <- " + c.Iface);
    uint32_t callers = dev->Callers.Size;
    vorn_IfaceRef before = c.Stored ? *c.Stored : vorn_IfaceRef{};
    int result = vorn_connect(typed, c.Prop, obj(B), c.Iface);
    if (!c.Message) {
      EXPECT_EQ(result, 0);
      EXPECT_TRUE(takeMessages().empty());
      if (c.Stored)
        expectRef(*c.Stored, B, vorn_getInterface(obj(B), c.Iface, 0));
      else
        EXPECT_EQ(dev->Callers.Size, callers + 1);
      continue;
    }
    EXPECT_EQ(result, -1);
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(Log()[0].Message, c.Message);
    EXPECT_EQ(Log()[0].Obj, typed);
    EXPECT_EQ(Log()[0].Level, voLL_Error);
    Log().clear();
    // Nothing was stored.
    if (c.Stored)
      expectRef(*c.Stored, before.Obj, before.Iface);
    EXPECT_EQ(dev->Callers.Size, callers);
  }
}

} // namespace

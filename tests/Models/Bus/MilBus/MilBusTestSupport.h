//===- MilBusTestSupport.h - Scripted 1553 devices around a real bus -*- C++ -*-===//
//
// The tests load the bus plug-in from the build tree and register beside it
// "MilTestDev", a device with a "Mil1553DevIface" that writes every call it
// gets into one shared trace ("rt1 <- cmd 0x0843", "bc idle") and may run a
// script of its own inside receive, as a real terminal answers within the
// call. "MilTestPlain" is an object without that interface. Each test
// starts with no objects and keeps the log lines it causes.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_MODELS_BUS_MILBUS_MILBUSTESTSUPPORT_H
#define VORN_TESTS_MODELS_BUS_MILBUS_MILBUSTESTSUPPORT_H

#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Mil1553Iface.h"
#include "vorn/Notifications.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace vorn {
namespace miltest {

inline std::vector<std::string> &trace() {
  static std::vector<std::string> t;
  return t;
}

inline std::string hex4(uint16_t w) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04x", unsigned(w));
  return text;
}

inline std::string describe(const vorn_Mil1553Msg *msg) {
  static const char *kinds[] = {"cmd", "data", "stat"};
  std::string text = msg->MsgType < 3 ? kinds[msg->MsgType] : "type?";
  for (unsigned i = 0; i < msg->WordCount; ++i)
    text += " " + hex4(msg->Data[i]);
  return text;
}

/// Builds a command word.
constexpr uint16_t cmd(unsigned rt, unsigned tr, unsigned sa, unsigned wc) {
  return uint16_t(rt << 11 | tr << 10 | sa << 5 | wc);
}

struct TestDev {
  vorn_Object Super;
  vorn_Mil1553BusIfaceRef Bus;
  int Rt = -2;
  /// Runs inside receive after the call is traced.
  std::function<void(TestDev &, const vorn_Mil1553Msg &)> OnReceive;
  bool TraceIdle = true;

  std::string name() const { return Super.Name ? Super.Name : "?"; }
  /// Puts one message on the bus it was connected to.
  void send(uint32_t type, std::vector<uint16_t> words, uint32_t flags = 0) {
    vorn_Mil1553Msg msg = {};
    msg.WordCount = uint8_t(words.size());
    msg.MsgType = type;
    msg.Data = words.data();
    msg.Flags = flags;
    Bus.Iface->send(Bus.Obj, this, &msg);
  }
};

inline TestDev *dev(void *obj) { return static_cast<TestDev *>(obj); }

inline void devConnect(void *obj, vorn_Mil1553BusIfaceRef bus, int rt) {
  dev(obj)->Bus = bus;
  dev(obj)->Rt = rt;
  trace().push_back(dev(obj)->name() + " connect " + std::to_string(rt));
}
inline void devDisconnect(void *obj, vorn_Mil1553BusIfaceRef, int rt) {
  trace().push_back(dev(obj)->name() + " disconnect " + std::to_string(rt));
}
inline void devReceive(void *obj, vorn_Mil1553Msg *msg) {
  trace().push_back(dev(obj)->name() + " <- " + describe(msg));
  if (dev(obj)->OnReceive)
    dev(obj)->OnReceive(*dev(obj), *msg);
}
inline void devIdle(void *obj, vorn_Mil1553BusIdleInfo *info) {
  EXPECT_EQ(0, info->Reserved);
  if (dev(obj)->TraceIdle)
    trace().push_back(dev(obj)->name() + " idle");
}

inline vorn_Mil1553DevIface &devIface() {
  static vorn_Mil1553DevIface iface = {devConnect, devDisconnect, devReceive,
                                       devIdle};
  return iface;
}

inline vorn_Object *createDev(const char *, int32_t, const vorn_CreateArg *) {
  return &(new TestDev())->Super;
}
inline void disposeDev(void *obj) { delete dev(obj); }

struct Plain {
  vorn_Object Super;
};
inline vorn_Object *createPlain(const char *, int32_t,
                                const vorn_CreateArg *) {
  return &(new Plain())->Super;
}
inline void disposePlain(void *obj) { delete static_cast<Plain *>(obj); }

/// Loads the bus plug-in and registers the test classes, once per process.
inline void setUpOnce() {
  static bool done = false;
  if (done)
    return;
  done = true;
  ASSERT_EQ(0, vorn_loadPlugin(VORN_BUS_PLUGIN));
  vorn_Class *cls = vorn_registerClass("MilTestDev", createDev, disposeDev);
  ASSERT_NE(nullptr, cls);
  vorn_addInterface(cls, "Mil1553DevIface", "Mil1553DevIface", &devIface(), 0,
                    "");
  ASSERT_NE(nullptr,
            vorn_registerClass("MilTestPlain", createPlain, disposePlain));
}

struct LogLine {
  std::string Object;
  unsigned Category;
  vorn_LogLevel Level;
  std::string Text;
  /// "object: text", the object left out when there is none.
  std::string str() const {
    return Object.empty() ? Text : Object + ": " + Text;
  }
};

class MilBusTest : public ::testing::Test {
protected:
  void SetUp() override {
    setUpOnce();
    trace().clear();
    Log.clear();
    vorn_logSetLevel(15);
    vorn_logSetAdvancedFunc(collect, &Log);
  }
  void TearDown() override {
    // Notifications outlive their sources: a later object at the same
    // address would reach these subscribers.
    for (const Subscription &sub : Subscriptions)
      vorn_unsubscribeNotificationArg(sub.Name.c_str(), sub.Source, sub.Fn,
                                      sub.Arg);
    Subscriptions.clear();
    vorn_objsysClearObjects();
    vorn_logSetAdvancedFunc(nullptr, nullptr);
    trace().clear();
  }

  static void collect(void *data, vorn_Object *obj, unsigned category,
                      vorn_LogLevel level, const char *message) {
    const char *name = obj ? vorn_nameForObject(obj) : nullptr;
    static_cast<std::vector<LogLine> *>(data)->push_back(
        {name ? name : "", category, level, message ? message : ""});
  }
  /// The error lines, as "object: text".
  std::vector<std::string> errors() const {
    std::vector<std::string> lines;
    for (const LogLine &l : Log)
      if (l.Level == voLL_Error)
        lines.push_back(l.str());
    return lines;
  }
  int logged(const std::string &text) const {
    int count = 0;
    for (const LogLine &l : Log)
      count += l.Text == text;
    return count;
  }

  vorn_Object *create(const char *cls, const char *name,
                      const vorn_CreateArg *args = nullptr) {
    vorn_Object *obj = vorn_createObject(cls, name, args);
    if (obj)
      obj->LoggingFlags = ~uint64_t(0);
    return obj;
  }
  TestDev *device(const char *name) {
    vorn_Object *obj = create("MilTestDev", name);
    EXPECT_NE(nullptr, obj);
    return dev(obj);
  }
  static vorn_Mil1553BusIface *busIface(vorn_Object *bus) {
    return static_cast<vorn_Mil1553BusIface *>(
        vorn_getInterface(bus, "Mil1553BusIface", 0));
  }
  static vorn_Mil1553DevIfaceRef ref(TestDev *d) {
    return {&d->Super, &devIface()};
  }
  static uint64_t prop(vorn_Object *obj, const char *name, int idx = 0) {
    return vorn_readValueUnsigned(obj, name, idx);
  }
  static int64_t sprop(vorn_Object *obj, const char *name) {
    return vorn_readValueSigned(obj, name, 0);
  }

  /// Subscribes for the rest of the test.
  void subscribe(const char *name, vorn_Object *source, void *arg,
                 vorn_NotificationFunc fn) {
    EXPECT_EQ(0, vorn_subscribeNotification(name, source, arg, fn)) << name;
    Subscriptions.push_back({name, source, arg, fn});
  }

  struct Subscription {
    std::string Name;
    vorn_Object *Source;
    void *Arg;
    vorn_NotificationFunc Fn;
  };
  std::vector<Subscription> Subscriptions;
  std::vector<LogLine> Log;
};

} // namespace miltest
} // namespace vorn

#endif

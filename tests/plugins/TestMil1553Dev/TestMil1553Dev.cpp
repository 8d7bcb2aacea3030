//===- TestMil1553Dev.cpp - A 1553 controller and terminal for scripts ----===//
//
// Registers "TestMil1553Dev", a device with a Mil1553DevIface that prints
// every call it gets on standard output ("rt5 <- cmd 0x2843"). Attached as
// a terminal it answers a transmit command inside receive with its status
// and then its data words (word i of terminal t is t << 8 | i; one word for
// a mode code of 16 and above); broadcasts get no answer. Received data is
// not answered there: the bus stores its next state only after handing
// terminal-to-terminal data over, so the script sends that status. Its
// class command "send" puts words on the bus: type 0 command, 1 data,
// 2 status, and the words as numbers separated by blanks.
//
//===----------------------------------------------------------------------===//

#include "vorn/Commands.h"
#include "vorn/Interfaces.h"
#include "vorn/Mil1553Iface.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Support/OutStream.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct TestMil1553Dev {
  vorn_Object Super;
  vorn_Mil1553BusIfaceRef Bus = {nullptr, nullptr};
  int Rt = -2;
};

TestMil1553Dev *self(void *obj) { return static_cast<TestMil1553Dev *>(obj); }

std::string describe(const vorn_Mil1553Msg *msg) {
  static const char *kinds[] = {"cmd", "data", "stat"};
  std::string text = msg->MsgType < 3 ? kinds[msg->MsgType] : "?";
  char word[8];
  for (unsigned i = 0; i < msg->WordCount; ++i) {
    snprintf(word, sizeof word, " 0x%04x", unsigned(msg->Data[i]));
    text += word;
  }
  return text;
}

void put(TestMil1553Dev *dev, uint32_t type, std::vector<uint16_t> words) {
  if (!dev->Bus.Obj || !dev->Bus.Iface)
    return;
  vorn_Mil1553Msg msg = {};
  msg.WordCount = uint8_t(words.size());
  msg.MsgType = type;
  msg.Data = words.data();
  dev->Bus.Iface->send(dev->Bus.Obj, dev, &msg);
}

void answerCommand(TestMil1553Dev *dev, uint16_t w) {
  unsigned rt = vorn_mil1553CmdAddress(w);
  if (int(rt) != dev->Rt)
    return; // another terminal's, or a broadcast
  uint16_t status = uint16_t(rt << 11);
  unsigned count = vorn_mil1553CmdCountOrCode(w);
  bool mode = vorn_mil1553CmdIsModeCode(w);
  if (!vorn_mil1553CmdTransmit(w))
    return;
  put(dev, voMT_Stat, {status});
  if (mode && count < 16)
    return;
  unsigned words = mode ? 1 : (count ? count : 32);
  std::vector<uint16_t> data;
  for (unsigned i = 0; i < words; ++i)
    data.push_back(uint16_t(rt << 8 | i));
  put(dev, voMT_Data, data);
}

void connect(void *obj, vorn_Mil1553BusIfaceRef bus, int rt) {
  self(obj)->Bus = bus;
  self(obj)->Rt = rt;
  vorn_printf("%s connected as %d\n", self(obj)->Super.Name, rt);
}

void disconnect(void *obj, vorn_Mil1553BusIfaceRef, int rt) {
  vorn_printf("%s disconnected from %d\n", self(obj)->Super.Name, rt);
  self(obj)->Bus = {nullptr, nullptr};
  self(obj)->Rt = -2;
}

void receive(void *obj, vorn_Mil1553Msg *msg) {
  TestMil1553Dev *dev = self(obj);
  vorn_printf("%s <- %s\n", dev->Super.Name, describe(msg).c_str());
  if (dev->Rt < 0 || !msg->WordCount)
    return;
  if (msg->MsgType == voMT_Cmd)
    answerCommand(dev, msg->Data[0]);
}

void busEnteredIdle(void *obj, vorn_Mil1553BusIdleInfo *) {
  vorn_printf("%s: bus idle\n", self(obj)->Super.Name);
}

vorn_Mil1553DevIface DevIface = {connect, disconnect, receive, busEnteredIdle};

int sendCmd(vorn_Object *obj, void *interp, int argc, const vorn_CmdArg *argv) {
  int64_t type = vorn_classCmdGetOptionAsInteger(argc, argv, "type");
  const char *text = vorn_classCmdGetOption(argc, argv, "words")->String;
  std::vector<uint16_t> words;
  char *end = nullptr;
  for (const char *p = text; p && *p; p = end) {
    unsigned long w = strtoul(p, &end, 0);
    if (end == p) {
      if (*p == ' ') {
        end = const_cast<char *>(p) + 1;
        continue;
      }
      return vorn_raiseCmdError(interp, "not a word: %s", p);
    }
    words.push_back(uint16_t(w));
  }
  put(self(obj), uint32_t(type), words);
  return 0;
}

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  return &(new TestMil1553Dev())->Super;
}

void dispose(void *obj) { delete self(obj); }

} // namespace

void vorn_pluginInit(void) {
  vorn_Class *cls = vorn_registerClass("TestMil1553Dev", create, dispose);
  if (!cls)
    return;
  vorn_addInterface(cls, "Mil1553DevIface", "Mil1553DevIface", &DevIface, 0,
                    "1553 device interface.");
  void *cmd = vorn_createClassCmd(cls, "send", "Put words on the bus.", sendCmd);
  vorn_classCmdAddParam(cmd, "type", voCOK_Int, 1,
                        "0 command, 1 data, 2 status.");
  vorn_classCmdAddParam(cmd, "words", voCOK_String, 1,
                        "The words, separated by blanks.");
}

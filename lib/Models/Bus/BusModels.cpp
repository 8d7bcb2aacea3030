//===- BusModels.cpp - Entry of the bus and network models ---------------===//
//
// Loading the plug-in first creates the global commands (a static
// initialiser, group by group in a fixed order); the loader then calls
// vorn_pluginInit, which registers the classes in their fixed order. A
// group whose models are not part of this build has its line left out.
//
//===----------------------------------------------------------------------===//

#include "BusRegistration.h"

#include "vorn/Plugin.h"

namespace {

struct GlobalCommands {
  GlobalCommands() {
    using namespace vorn::bus;
    milbus::createCommands();
    // SpaceWire
    spw::createCommands();
    // CAN
    can::createCommands();
    // Ethernet
    ethernet::createCommands();
  }
};

const GlobalCommands Commands;

} // namespace

void vorn_pluginInit(void) {
  using namespace vorn::bus;
  // GpioBus joins here.
  milbus::registerClasses();
  milbus::logger::registerClasses();
  // SpwRouter, then SpwCcsdsAdapter and SpwDelayObject
  spw::registerClasses();
  spw::initSpwInjector();
  spw::initSpwPcap();
  // SimpleCANBus
  can::registerClasses();
  ethernet::registerEthLink();
  ethernet::registerMII();
  ethernet::registerMIIBus();
  ethernet::registerEthDelayObject();
  ethernet::registerNATBridge();
  // PCIBus, PlaceholderPCIDevice, PCIeBus, PlaceholderPCIeDevice,
  // DummyPCIeBridge and SpiBus join here.
}

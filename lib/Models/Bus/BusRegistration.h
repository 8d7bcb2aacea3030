//===- BusRegistration.h - Registration functions of the bus models -*- C++ -*-===//
//
// One registration function per class group, called by the plug-in entry in
// a fixed order; each registers its class and then the class's properties,
// interfaces, ports and class commands. The global commands of each group
// are created, in their own fixed order, while the plug-in is loaded.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MODELS_BUS_BUSREGISTRATION_H
#define VORN_MODELS_BUS_BUSREGISTRATION_H

namespace vorn {
namespace bus {

namespace gpio {
void registerClasses();
} // namespace gpio

namespace milbus {
void registerClasses();
void createCommands();
namespace logger {
void registerClasses();
} // namespace logger
} // namespace milbus

namespace spw {
void registerClasses();
void registerAdapter();
void registerSpwDelayObject();
void initSpwInjector();
void initSpwPcap();
void createCommands();
} // namespace spw

namespace can {
void registerClasses();
/// can-bus-connect and can-bus-disconnect with their aliases.
void createCommands();
} // namespace can

namespace ethernet {
void registerEthLink();
void registerMII();
void registerMIIBus();
void registerEthDelayObject();
void registerNATBridge();
/// ethernet-connect, ethernet-disconnect and ethernet-enable-capture with
/// their aliases.
void createCommands();
} // namespace ethernet

namespace pci {
void registerClasses();
void registerPciDummyDev();
} // namespace pci

namespace pcie {
void registerPCIeBusClasses();
void registerPCIeDummyDev();
void registerPCIeDummyBridge();
} // namespace pcie

namespace spi {
void registerSpiBusClasses();
} // namespace spi

} // namespace bus
} // namespace vorn

#endif

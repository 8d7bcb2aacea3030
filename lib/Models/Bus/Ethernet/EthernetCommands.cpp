//===- EthernetCommands.cpp - Global commands of the Ethernet link ---------===//

#include "BusRegistration.h"

namespace vorn {
namespace bus {
namespace ethernet {

void createCommands() {}

} // namespace ethernet
} // namespace bus
} // namespace vorn

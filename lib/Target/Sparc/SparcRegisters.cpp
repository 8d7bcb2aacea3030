//===- SparcRegisters.cpp - The window map and the PSR write rule ---------===//

#include "Target/Sparc/SparcRegisters.h"

#include "vorn/CpuNotifications.h"
#include "vorn/Notifications.h"
#include "vorn/Support/Checksums.h"

#include <cstddef>

namespace vorn {
namespace sparc {

void buildWindowMap(cpu_t *cpu) {
  constexpr unsigned Cells = SparcWindows * 16;
  for (unsigned w = 0; w < SparcWindows; ++w)
    for (unsigned r = 0; r < 32; ++r) {
      // Neighbouring windows share cells: register 24 of window 7 is cell (112 + 24 - 8) % 128 =
      // 0, which is also register 8 of window 0.
      cpu->gpr_map[w][r] =
          r < 8 ? &cpu->g[r] : &cpu->gprs[(16 * w + r - 8) % Cells];
      // Writes to %g0 land in a sink, so its readable cell keeps its value.
      cpu->gpr_write_map[w][r] = r == 0 ? &cpu->G0Sink : cpu->gpr_map[w][r];
    }
  cpu->gpr_map_win = cpu->gpr_map[0];
}

uint32_t windowMapCrc(const cpu_t *cpu) {
  return vorn::crc32(cpu->gpr_map, sizeof(cpu->gpr_map));
}

} // namespace sparc
} // namespace vorn

void emu__callModeSwitchNotifyer(cpu_t *cpu, uint32_t oldMode,
                                 uint32_t newMode) {
  // An id of 0 means the event is not enabled.
  if (int64_t id = cpu->Events[ModeSwitchEvent]) {
    vorn_ModeSwitchInfo info = {oldMode, newMode};
    vorn_notify(id, &info);
  }
}

/* The register-only blocks of the GR740 as software sees them: for each
 * register its value after reset and, where a value is given, what reads
 * back after writing it (the write mask at work). Each line reads
 * "name reset" or "name reset written". The temperature sensor's status
 * is read twice: the first read clears bit 9. */
#include "leon3_uart.h"

struct Probe {
  const char *Name;
  unsigned Address;
  int Writes;
  unsigned Value;
};

static const struct Probe Probes[] = {
    {"l2c.control", 0xF0000000u, 0, 0},
    {"l2c.status", 0xF0000004u, 0, 0},
    {"clkgate.unlock", 0xFFA04000u, 1, 0xFFFFFFFFu},
    {"clkgate.enable", 0xFFA04004u, 1, 0x0000001Fu},
    {"clkgate.reset", 0xFFA04008u, 0, 0},
    {"l4stat.cctrl0", 0xFFA05080u, 1, 0xFFFFFFFFu},
    {"l4stat.cval0", 0xFFA05000u, 0, 0},
    {"grgpreg.0", 0xFFA0B000u, 1, 0x12345678u},
    {"grgpreg.1", 0xFFA0B004u, 1, 0xFFFFFFFFu},
    {"thsens.ctrl", 0xFFA0C000u, 1, 0xFFFFFFFFu},
    {"thsens.status", 0xFFA0C004u, 0, 0},
    {"thsens.status", 0xFFA0C004u, 1, 0x000003FFu},
    {"thsens.status", 0xFFA0C004u, 1, 0xFFFFFFFFu},
    {"thsens.thres", 0xFFA0C008u, 1, 0xFFFFFFFFu},
    {"memscrub.ahbs", 0xFFE01000u, 1, 0xFFFFFFFFu},
    {"memscrub.stat", 0xFFE01010u, 0, 0},
    {"memscrub.config", 0xFFE01014u, 1, 0xFFFFFFFFu},
    {"memscrub.rangeh", 0xFFE0101Cu, 1, 0x00001000u},
    {"memscrub.ethres", 0xFFE01024u, 1, 0xFFFFFFFFu},
};

int main(void) {
  for (unsigned i = 0; i < sizeof Probes / sizeof Probes[0]; ++i) {
    const struct Probe *p = &Probes[i];
    volatile unsigned *reg = (volatile unsigned *)p->Address;
    uartPuts(p->Name);
    uartPutc(' ');
    uartPutHex(*reg);
    if (p->Writes) {
      *reg = p->Value;
      uartPutc(' ');
      uartPutHex(*reg);
    }
    uartPutc('\n');
  }
  return 0;
}

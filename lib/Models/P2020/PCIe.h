//===- PCIe.h - One PCI Express controller -----------------------*- C++ -*-===//
//
// The record of a PCIe object and what its two units share: PCIe.cpp holds
// the register block and the address translation windows, PCIeConfig.cpp
// the configuration accesses, the messages and the device side.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MODELS_P2020_PCIE_H
#define VORN_MODELS_P2020_PCIE_H

#include "P2020Device.h"

#include "vorn/Pci.h"
#include "vorn/PciIface.h"

#include <cstdint>

namespace vorn {
namespace p2020 {
namespace pcie {

/// Registers the PCIe class.
void init();

constexpr unsigned OutboundWindows = 5;
constexpr unsigned InboundWindows = 3;
constexpr unsigned ConfigWords = 1024;

struct CacheEntry {
  uint64_t Page;
  uint32_t Window; ///< 0xFFFFFFFF: empty
  uint64_t Translated;
};

struct PCIe {
  vorn_Object Super;
  vorn_PCIConfig Config; ///< first after the header, as the PCI helpers need
  vorn_IfaceRefArray pcieBuses;
  vorn_Object *pciBridge;
  vorn_IfaceRef irqCtrl, extIrqCtrl;
  vorn_IfaceRef pciMem, ioMem;
  vorn_MemAccessIfaceRef processorMem, deviceMemAccess, deviceIOAccess;
  uint32_t ConfigSpace[ConfigWords];
  uint8_t internalInterrupt, externalInterrupt, isEPMode;

  uint32_t PEX_CONFIG_ADDR, PEX_CONFIG_DATA, PEX_OTB_CPL_TOR, PEX_CONF_RTY_TOR,
      PEX_CONFIG, PEX_PME_MES_DR, PEX_PME_MES_DISR, PEX_PME_MES_IER, PEX_PMCR,
      PEX_IP_BLK_REV[2];
  uint32_t PEXOTAR[OutboundWindows], PEXOTEAR[OutboundWindows],
      PEXOWAR[OutboundWindows], PEXOWBAR[OutboundWindows];
  uint32_t PEXITAR[InboundWindows], PEXIWBAR[InboundWindows],
      PEXIWBEAR[InboundWindows], PEXIWAR[InboundWindows];
  uint32_t PEX_ERR_DR, PEX_ERR_EN, PEX_ERR_DISR, PEX_ERR_CAP_STAT,
      PEX_ERR_CAP[4];

  CacheEntry Outbound[8], Inbound[8];
};

inline PCIe *self(void *Obj) { return static_cast<PCIe *>(Obj); }

// PEX_ERR_DR bits.
constexpr unsigned ErrAtmuCrossing = 9;
constexpr unsigned ErrOutboundConfig = 16;
constexpr unsigned ErrAbsentDevice = 17;

/// Sets error bit B under the disable, multiple-error and interrupt rules.
void setError(PCIe *P, unsigned B);
void raiseInternal(PCIe *P);

// Configuration accesses and messages (PCIeConfig.cpp).
uint32_t configRead(PCIe *P, uint32_t Bus, uint32_t Dev, uint32_t Offset,
                    bool Outbound);
void configWrite(PCIe *P, uint32_t Value, uint32_t Bus, uint32_t Dev,
                 uint32_t Offset, bool Outbound);
void writeConfigData(PCIe *P, uint32_t Value, bool Swap);
uint32_t readConfigData(PCIe *P, bool Swap);
void writePmcr(PCIe *P, uint32_t Value);
/// Processes message Code against the configuration space Cfg.
void processMessage(PCIe *P, uint32_t Code, vorn_PCIConfig Cfg);
void initConfigSpace(PCIe *P);
/// Adds the interfaces and the pseudo-property of the configuration side.
void registerConfigSide(vorn_Class *Cls);
/// The register block's access table (for BARs of the controller).
vorn_MemAccessIface *registerInterface();

} // namespace pcie
} // namespace p2020
} // namespace vorn

#endif

//===- SrmmuAccessRights.h - Access types and the rights of ACC -----------===//
//
// The access type of a load, store or fetch in the user (0) or supervisor
// (1) set, the rights each ACC value of a PTE grants in either set, and the
// fault type of a refused access by access type and ACC (0 where allowed).
// Tables are indexed set * 3 + kind, set * 8 + ACC and AT * 8 + ACC.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_MMU_SRMMUACCESSRIGHTS_H
#define VORN_TARGET_SPARC_MMU_SRMMUACCESSRIGHTS_H

#include <cstdint>

namespace vorn {
namespace sparc {
namespace srmmu {

enum AccessKind : unsigned { KindLoad = 0, KindStore = 1, KindFetch = 2 };

extern const uint8_t at_matrix[6];
extern const uint8_t r_acc[16];
extern const uint8_t w_acc[16];
extern const uint8_t x_acc[16];
extern const uint8_t ft_matrix[64];

inline unsigned accessType(unsigned set, AccessKind kind) {
  return at_matrix[set * 3 + kind];
}

} // namespace srmmu
} // namespace sparc
} // namespace vorn

#endif

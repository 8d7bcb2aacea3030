//===- SrmmuAccessRights.cpp - Access types and the rights of ACC ---------===//

#include "Target/Sparc/Mmu/SrmmuAccessRights.h"

namespace vorn {
namespace sparc {
namespace srmmu {

//                           load store fetch
const uint8_t at_matrix[6] = {0, 4, 2,  // user
                              1, 5, 3}; // supervisor

// ACC:                   0  1  2  3  4  5  6  7
const uint8_t r_acc[16] = {1, 1, 1, 1, 0, 1, 0, 0,  // user
                           1, 1, 1, 1, 0, 1, 1, 1}; // supervisor
const uint8_t w_acc[16] = {0, 1, 0, 1, 0, 0, 0, 0,
                           0, 1, 0, 1, 0, 1, 0, 1};
const uint8_t x_acc[16] = {0, 0, 1, 1, 1, 0, 0, 0,
                           0, 0, 1, 1, 1, 0, 1, 1};

// ACC:                       0  1  2  3  4  5  6  7
const uint8_t ft_matrix[64] = {0, 0, 0, 0, 2, 0, 3, 3,  // AT 0 user load
                               0, 0, 0, 0, 2, 0, 0, 0,  // AT 1 supervisor load
                               2, 2, 0, 0, 0, 2, 3, 3,  // AT 2 user fetch
                               2, 2, 0, 0, 0, 2, 0, 0,  // AT 3 supervisor fetch
                               2, 0, 2, 0, 2, 2, 3, 3,  // AT 4 user store
                               2, 0, 2, 0, 2, 0, 2, 0,  // AT 5 supervisor store
                               2, 2, 2, 0, 2, 2, 3, 3,  // AT 6, never looked up
                               2, 2, 2, 0, 2, 2, 2, 0}; // AT 7, never looked up

} // namespace srmmu
} // namespace sparc
} // namespace vorn

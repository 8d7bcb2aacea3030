//===- Frequency.cpp - The frequencies a time source holds ----------------===//
//
// A real is truncated toward zero before the range is checked, so 0.5 Hz
// is refused and 1.9 Hz gives 1 Hz.
//
//===----------------------------------------------------------------------===//

#include "vorn/Frequency.h"

#include "vorn/Logging.h"

#include <cstdio>

namespace {

// The largest frequency the time source holds, exclusive.
constexpr double FrequencyLimit = 9223372036854775808.0;

void formatNumber(vorn_Propval value, char *text, size_t size) {
  if (vorn_isReal(value))
    std::snprintf(text, size, "%g", vorn_asDouble(value));
  else if (vorn_isSigned(value))
    std::snprintf(text, size, "%lld", (long long)vorn_asInteger(value));
  else if (vorn_isUnsigned(value))
    std::snprintf(text, size, "%llu",
                  (unsigned long long)vorn_asUnsigned(value));
  else
    std::snprintf(text, size, "(not a number)");
}

} // namespace

extern "C" int64_t vorn_frequencyOf(vorn_Propval value) {
  if (!vorn_isNumber(value))
    return 0;
  if (vorn_isReal(value)) {
    double d = vorn_asDouble(value);
    return d >= 1.0 && d < FrequencyLimit ? int64_t(d) : 0;
  }
  if (vorn_isSigned(value)) {
    int64_t n = vorn_asInteger(value);
    return n >= 1 ? n : 0;
  }
  uint64_t n = vorn_asUnsigned(value);
  return n >= 1 && n < uint64_t(1) << 63 ? int64_t(n) : 0;
}

extern "C" void vorn_warnFrequencyRefused(void *obj, const char *name,
                                          vorn_Propval value, int64_t kept) {
  char text[64];
  formatNumber(value, text, sizeof text);
  vorn_logConfigWarning(obj,
                        "%s%sfrequency %s Hz refused: it must lie in "
                        "[1 Hz, 2^63 Hz); keeping %lld Hz",
                        name ? name : "", name ? ": " : "", text,
                        (long long)kept);
}

//===- RecordingContext.cpp - A value context that records operations -----===//

#include "RecordingContext.h"

#include <cstdio>

namespace vorn {
namespace sparctest {

std::string RecordingContext::text() const {
  std::string joined;
  for (const std::string &l : Lines)
    joined += (joined.empty() ? "" : "; ") + l;
  return joined;
}

std::string RecordingContext::name(Value v) {
  if (v.isConstant && int32_t(v.data) >= -4096 && int32_t(v.data) < 4096)
    return std::to_string(int32_t(v.data));
  if (v.isConstant) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%x", unsigned(v.data));
    return hex;
  }
  return "v" + std::to_string(v.data);
}

RecordingContext::Value
RecordingContext::result(const std::string &expression) {
  Value v{false, Results++};
  line(name(v) + " = " + expression);
  return v;
}

} // namespace sparctest
} // namespace vorn

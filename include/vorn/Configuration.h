//===- Configuration.h - Read-only access to the user's settings -*- C++
//-*-===//
//
// The settings file is a YAML document, "config.yaml" in the user's
// configuration directory unless --config-file names another. It is read
// once, at the first lookup of the process, and never written or reloaded.
// A setting is addressed by the keys of nested maps joined with "/"
// ("logging/stderr"); every lookup that does not end at a scalar of the
// wanted type gives the caller its default, without a message.
//
// Lookups take no lock: each walks a private copy of the document.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_CONFIGURATION_H
#define VORN_CONFIGURATION_H

#include "vorn/Compiler.h"

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

class VORN_API Configuration {
public:
  /// Loads the file named by --config-file, else the default file. A file
  /// that cannot be opened or parsed is reported once on the error stream
  /// and leaves every setting absent.
  Configuration();
  /// Loads the given file, reporting problems in the same way.
  explicit Configuration(const std::string &path);
  ~Configuration();
  Configuration(const Configuration &) = delete;
  Configuration &operator=(const Configuration &) = delete;

  std::optional<uint64_t> getUnsigned(std::string_view key) const;
  std::optional<int64_t> getSigned(std::string_view key) const;
  std::optional<double> getDouble(std::string_view key) const;
  std::optional<bool> getBool(std::string_view key) const;
  std::optional<std::string> getString(std::string_view key) const;

  /// The file the default constructor reads.
  static std::string getDefaultPath();

private:
  struct Document;
  std::unique_ptr<Document> Root;
};

} // namespace vorn
#endif

VORN_EXTERN_C_BEGIN

/* The key must not be null. The first call of the process loads the file. */
VORN_API uint64_t vorn_configGetUnsigned(const char *key, uint64_t def);
VORN_API int64_t vorn_configGetSigned(const char *key, int64_t def);
VORN_API double vorn_configGetDouble(const char *key, double def);
VORN_API bool vorn_configGetBool(const char *key, bool def);
/* The setting copied into a buffer of the calling thread, valid until the
   thread's next call; or `def` itself when the setting is absent. */
VORN_API const char *vorn_configGetString(const char *key, const char *def);

VORN_EXTERN_C_END

#endif

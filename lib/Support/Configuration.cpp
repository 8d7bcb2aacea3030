//===- Configuration.cpp - The settings file and its lookups --------------===//
//
// The document is loaded by the constructor of the one Configuration, which
// its holder makes under a lock of its own rather than the singleton
// creation lock: the logging engine reads a setting while it is being made
// under that lock.
//
// A lookup never touches the loaded document: it walks a clone, because the
// YAML library's nodes share internal state that reads through operator[]
// may change, and lookups run on any thread without a lock.
//
//===----------------------------------------------------------------------===//

#include "vorn/Configuration.h"

#include "vorn/Assert.h"
#include "vorn/Support/CommandLine/SupportOptions.h"
#include "vorn/Support/ManagedStatic.h"
#include "vorn/Support/OutStream.h"
#include "vorn/Support/Paths.h"

#include <yaml-cpp/yaml.h>

#include <vector>

namespace vorn {

struct Configuration::Document {
  YAML::Node Node;
};

ManagedStaticAnyOrder<Configuration> config;

namespace {

std::vector<std::string> splitKey(std::string_view key) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t slash = key.find('/', start);
    if (slash == std::string_view::npos) {
      parts.emplace_back(key.substr(start));
      return parts;
    }
    parts.emplace_back(key.substr(start, slash - start));
    start = slash + 1;
  }
}

/// The scalar at the end of the key path converted to T, or nothing.
template <class T>
std::optional<T> lookupSetting(const YAML::Node &root, std::string_view key) {
  try {
    YAML::Node node = YAML::Clone(root);
    for (const std::string &part : splitKey(key)) {
      // A step through a scalar, a null or a sequence finds nothing, like
      // a missing key.
      if (!node.IsMap())
        return std::nullopt;
      const YAML::Node &map = node;
      YAML::Node next = map[part];
      if (!next.IsDefined())
        return std::nullopt;
      // Node assignment would overwrite the node's content; reset rebinds.
      node.reset(next);
    }
    if (!node.IsDefined() || !node.IsScalar())
      return std::nullopt;
    return node.as<T>();
  } catch (...) {
    return std::nullopt;
  }
}

} // namespace

Configuration::Configuration() : Configuration(getDefaultPath()) {}

Configuration::Configuration(const std::string &path)
    : Root(std::make_unique<Document>()) {
  try {
    Root->Node = YAML::LoadFile(path);
  } catch (const YAML::BadFile &) {
    errs().error() << "Could not open " << path << "\n";
  } catch (const YAML::ParserException &) {
    errs().error() << "Could not parse " << path << "\n";
  } catch (...) {
    errs().error() << "Unknown error when loading " << path << "\n";
  }
}

Configuration::~Configuration() = default;

std::string Configuration::getDefaultPath() {
  if (!ConfigPath.Value.empty())
    return ConfigPath.Value;
  return os::path::getConfDir() + "/config.yaml";
}

std::optional<uint64_t> Configuration::getUnsigned(std::string_view key) const {
  return lookupSetting<uint64_t>(Root->Node, key);
}

std::optional<int64_t> Configuration::getSigned(std::string_view key) const {
  return lookupSetting<int64_t>(Root->Node, key);
}

std::optional<double> Configuration::getDouble(std::string_view key) const {
  return lookupSetting<double>(Root->Node, key);
}

std::optional<bool> Configuration::getBool(std::string_view key) const {
  return lookupSetting<bool>(Root->Node, key);
}

std::optional<std::string>
Configuration::getString(std::string_view key) const {
  return lookupSetting<std::string>(Root->Node, key);
}

} // namespace vorn

using vorn::config;

extern "C" {

uint64_t vorn_configGetUnsigned(const char *key, uint64_t def) {
  VORN_ASSERT(key != nullptr, "null configuration key");
  return config->getUnsigned(key).value_or(def);
}

int64_t vorn_configGetSigned(const char *key, int64_t def) {
  VORN_ASSERT(key != nullptr, "null configuration key");
  return config->getSigned(key).value_or(def);
}

double vorn_configGetDouble(const char *key, double def) {
  VORN_ASSERT(key != nullptr, "null configuration key");
  return config->getDouble(key).value_or(def);
}

bool vorn_configGetBool(const char *key, bool def) {
  VORN_ASSERT(key != nullptr, "null configuration key");
  return config->getBool(key).value_or(def);
}

const char *vorn_configGetString(const char *key, const char *def) {
  VORN_ASSERT(key != nullptr, "null configuration key");
  static thread_local std::string Buffer;
  std::optional<std::string> value = config->getString(key);
  if (!value)
    return def;
  Buffer = std::move(*value);
  return Buffer.c_str();
}

} // extern "C"

//===- SnapshotFuzzTest.cpp - Restoring damaged and hostile files ---------===//
//
// A replay in the manner of a fuzzer, without one: a snapshot of two
// connected devices is cut short, replaced by garbage and mutated, byte by
// byte and node by node, with fixed seeds, and each result is restored in
// full and in place. A file that is not a whole snapshot must leave every
// object as it was; no file may crash or hang a restore, or leave the
// system in a state that cannot be saved and restored again.
//
//===----------------------------------------------------------------------===//

#include "../SnapshotTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::snaptest;
using nlohmann::json;

namespace {

class SnapshotFuzzTest : public SnapshotFixture {
protected:
  void SetUp() override {
    SnapshotFixture::SetUp();
    makePair();
    ASSERT_EQ(vorn_serialiseJSON(file("good.json").c_str()), 0);
    Good = test::readWhole(file("good.json"));
    Before = fingerprints({"a", "b"});
  }

  /// Restores \p text (in place when \p inPlace) and returns the result.
  int restore(const std::string &text, bool inPlace) {
    Dir.write("case.json", text);
    std::string path = file("case.json");
    return inPlace ? vorn_inlineDeserialiseJSON(path.c_str())
                   : vorn_deserialiseJSON(path.c_str());
  }

  /// Whatever a restore left must still save and restore.
  void expectUsable() {
    int saved = vorn_serialiseJSON(file("after.json").c_str());
    EXPECT_TRUE(saved == 0 || saved == 1);
    if (saved == 0) {
      EXPECT_EQ(vorn_deserialiseJSON(file("after.json").c_str()), 0);
    }
  }

  std::string Good;
  std::string Before;
};

TEST_F(SnapshotFuzzTest, TruncatedFilesChangeNothing) {
  testing::internal::CaptureStderr();
  size_t step = Good.size() / 200 + 1;
  std::vector<size_t> lengths;
  for (size_t n = 0; n < Good.size(); n += step)
    lengths.push_back(n);
  for (size_t n = Good.size() > 8 ? Good.size() - 8 : 0; n < Good.size(); ++n)
    lengths.push_back(n);
  for (size_t n : lengths) {
    std::string prefix = Good.substr(0, n);
    // Dropping only the final newline leaves a whole document.
    if (json::accept(prefix))
      continue;
    createCount() = 0;
    EXPECT_EQ(restore(prefix, n % 2 == 1), 1) << "length " << n;
    EXPECT_EQ(createCount(), 0) << "length " << n;
    ASSERT_EQ(fingerprints({"a", "b"}), Before) << "length " << n;
  }
  testing::internal::GetCapturedStderr();
}

TEST_F(SnapshotFuzzTest, GarbageChangesNothing) {
  std::mt19937 rng(20240611);
  std::vector<std::string> inputs = {
      "",
      "\n",
      "{}",
      "[]",
      "null",
      "0",
      "\"objects\"",
      "{\"objects\": {}}",
      "{\"plugins\": [], \"objects\": []}",
      "{\"plugins\": {}, \"objects\": {}}",
      "{\"plugins\": [1], \"objects\": {}}",
      std::string(100000, '['),
      "{\"plugins\": [], \"objects\": {\"a\": 5}}",
      "\xef\xbb\xbf{}",
      "{\"plugins\": [], \"objects\": {\"a\": {\"className\": \"SnapDev\", "
      "\"extra\": null, \"properties\": []}}}"};
  for (int i = 0; i < 200; ++i) {
    std::string bytes(rng() % 512, '\0');
    for (char &c : bytes)
      c = char(rng() % 256);
    inputs.push_back(bytes);
  }
  testing::internal::CaptureStderr();
  for (size_t i = 0; i < inputs.size(); ++i) {
    createCount() = 0;
    int result = restore(inputs[i], i % 2 == 1);
    // An empty snapshot is a snapshot: in place it restores nothing.
    if (!json::accept(inputs[i]))
      EXPECT_EQ(result, 1) << "input " << i;
    else
      EXPECT_NE(result, -1) << "input " << i;
    EXPECT_EQ(createCount(), 0) << "input " << i;
    ASSERT_EQ(fingerprints({"a", "b"}), Before) << "input " << i;
  }
  testing::internal::GetCapturedStderr();
}

/// Every value in a document, for picking one to change.
std::vector<json *> nodesOf(json &doc) {
  std::vector<json *> all{&doc};
  for (size_t i = 0; i < all.size(); ++i) {
    json &node = *all[i];
    if (node.is_structured())
      for (auto &child : node)
        all.push_back(&child);
  }
  return all;
}

json hostileValue(std::mt19937 &rng) {
  static const char *const texts[] = {
      "null",
      "true",
      "[]",
      "{}",
      "-1",
      "0",
      "4294967296",
      "18446744073709551615",
      "-9223372036854775808",
      "1e300",
      "-1.5",
      "\"\"",
      "\"<null>\"",
      "\"<<vorn-string-nullptr>>\"",
      "\"SnapDev\"",
      "\"@SnapDev\"",
      "\"a\"",
      "\"lines[99999999999]\"",
      "\"sink\"",
      "\"lines\"",
      "\"vector\"",
      "\"list\"",
      "\"dict\"",
      "\"buffer\"",
      "\"iface\"",
      "\"ifaceDynArr\"",
      "\"uint64_t\"",
      "\"intptr_t\"",
      "\"float\"",
      "\"string\"",
      "\"object\"",
      "\"nan\"",
      "\"-inf\"",
      "[null]",
      "[1]",
      "[\"a\"]",
      "{\"obj\": \"b\", \"iface\": \"lines\", \"idx\": -1}",
      "{\"obj\": \"b\", \"iface\": \"lines\", \"idx\": 1e30}",
      "{\"data\": null, \"type\": \"dict\"}",
      "{\"data\": [1, 2], \"elemtype\": \"ifaceDynArr\", \"type\": \"vector\"}",
      "{\"data\": [1], \"elemtype\": null, \"type\": \"list\"}",
      "{\"data\": [[1, 2]], \"type\": \"buffer\"}",
      ("{\"data\": {\"k\": {\"data\": null, \"type\": \"iface\"}}, "
       "\"type\": \"dict\"}")};
  return json::parse(texts[rng() % (sizeof(texts) / sizeof(texts[0]))]);
}

std::string mutateStructure(const std::string &good, std::mt19937 &rng) {
  json doc = json::parse(good);
  int edits = 1 + int(rng() % 3);
  for (int e = 0; e < edits; ++e) {
    std::vector<json *> nodes = nodesOf(doc);
    json &node = *nodes[rng() % nodes.size()];
    switch (rng() % 4) {
    case 0:
      node = hostileValue(rng);
      break;
    case 1: // drop a member or an element
      if (node.is_object() && !node.empty()) {
        auto it = node.begin();
        std::advance(it, long(rng() % node.size()));
        node.erase(it);
      } else if (node.is_array() && !node.empty()) {
        node.erase(node.begin() + long(rng() % node.size()));
      }
      break;
    case 2: // add a member or an element
      if (node.is_object())
        node["x" + std::to_string(rng() % 4)] = hostileValue(rng);
      else if (node.is_array())
        node.push_back(hostileValue(rng));
      break;
    default: // change a number
      if (node.is_number())
        node = json(int64_t(rng()) - int64_t(rng()));
      else if (node.is_string())
        node = node.get<std::string>() + "_";
      break;
    }
  }
  return doc.dump();
}

std::string mutateBytes(const std::string &good, std::mt19937 &rng) {
  std::string text = good;
  int edits = 1 + int(rng() % 4);
  for (int e = 0; e < edits && !text.empty(); ++e) {
    size_t at = rng() % text.size();
    size_t span = std::min<size_t>(1 + rng() % 16, text.size() - at);
    switch (rng() % 4) {
    case 0:
      text[at] = char(rng() % 256);
      break;
    case 1:
      text.erase(at, span);
      break;
    case 2:
      text.insert(at, text.substr(at, span));
      break;
    default: {
      static const char *const tokens[] = {"null", "[", "]",     "{", "}", ",",
                                           "\"",   "-", "1e999", ":", "0"};
      text.insert(at, tokens[rng() % (sizeof(tokens) / sizeof(tokens[0]))]);
    }
    }
  }
  return text;
}

TEST_F(SnapshotFuzzTest, MutatedFilesNeverCrashAndLeaveAUsableSystem) {
  std::mt19937 rng(7);
  testing::internal::CaptureStderr();
  for (int i = 0; i < 500; ++i) {
    std::string text =
        i % 3 == 0 ? mutateBytes(Good, rng) : mutateStructure(Good, rng);
    int result = restore(text, i % 2 == 1);
    EXPECT_TRUE(result == 0 || result == 1) << "mutant " << i << "\n" << text;
    if (i % 50 == 0)
      expectUsable();
  }
  // A good file brings everything back.
  ASSERT_EQ(vorn_deserialiseJSON(file("good.json").c_str()), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(fingerprints({"a", "b"}), Before);
}

} // namespace

//===- FieldSamplerTest.cpp - Fields sampled into CSV files ---------------===//

#include "Smp2SimFixture.h"

#include <fstream>
#include <sstream>

namespace {

// Drives the sampling commands on a small assembly, a board holding a probe, and compares the CSV
// file they write with exact text. A test registers fields with sample-value, sets sampleFreq,
// opens the file, lets simulated time pass and closes it again. Times given to captureConsoleRun
// are in nanoseconds, while the first column of the file is in seconds.
const char *const Assembly =
    "<Assembly:Assembly><Model xlink:title=\"board\"/>"
    "<Implementation>5a3e0001-0001-4000-8000-000000000103</Implementation>"
    "<ModelInstance Id=\"probe\" Name=\"probe\">"
    "<Implementation>5a3e0001-0001-4000-8000-000000000104</Implementation>"
    "<Container xlink:title=\"Models\"/></ModelInstance>"
    "</Assembly:Assembly>";

// Returns the whole file as one string. A file that cannot be opened also gives an empty string.
std::string contents(const std::string &path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class Smp2FieldSamplerTest : public smp2test::Smp2SimFixture {
protected:
  // The base fixture goes first, because command() and document() work on what it sets up. A
  // failed load ends SetUp with a fatal failure, and the test body is then not run.
  void SetUp() override {
    Smp2SimFixture::SetUp();
    Outcome loaded =
        command("load-assembly", {{"path", document("a.xml", Assembly)}});
    ASSERT_EQ(0, loaded.status) << loaded.error;
  }
};

// A path without a dot names a model and no field, and gets its own error. The other rows name a
// field but fail while the model, the field or its type is looked up, and share one error.
TEST_F(Smp2FieldSamplerTest, FieldsThatCannotBeSampled) {
  struct Case {
    const char *path;
    const char *error;
    const char *printed;
  } cases[] = {
      {"probe", "Can only sample simple values", ""},
      // A plain model name is refused by the resolver.
      {"probe.count", "Could not create accessor for sampling", ""},
      {"/Simulator/board/nobody.count",
       "Could not create accessor for sampling",
       "Can't find a model with name /Simulator/board/nobody\n"},
      {"/Simulator/board/probe.mode", "Could not create accessor for sampling",
       ""},
      {"/Simulator/board/probe.missing",
       "Could not create accessor for sampling", ""},
      {".count", "Could not create accessor for sampling", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    Outcome outcome =
        command("sample-value", {{"path", c.path}, {"label", "x"}});
    EXPECT_EQ(-1, outcome.status);
    EXPECT_EQ(c.error, outcome.error);
    // An empty text means that the output is not compared, not that nothing was printed.
    if (*c.printed) {
      EXPECT_EQ(c.printed, outcome.printed);
    }
  }
}

TEST_F(Smp2FieldSamplerTest, RowsAtTheSampleRate) {
  ASSERT_EQ(0,
            command("sample-value", {{"path", "/Simulator/board/probe.periods"},
                                     {"label", "periods"}})
                .status);
  // The comma in this label goes into the header as it stands, so the header shows four names over
  // rows of three values.
  ASSERT_EQ(0, command("sample-value",
                       {{"path", "/Simulator/board/probe.mailboxAddress"},
                        {"label", "a,b"}})
                   .status);
  vorn_Propval frequency{};
  frequency.Typ = voTY_Double;
  // In hertz: 100 gives a row every 10 ms.
  frequency.d = 100.0;
  vorn_writeValue(smp, "sampleFreq", frequency, 0);
  std::string csv = document("run.csv", "");
  // Opened half a millisecond off the probe's periods, so that no row
  // shares a time with a period.
  captureConsoleRun(500000);
  ASSERT_EQ(0, command("open-sample-csv", {{"file", csv}}).status);
  // From 0.5 ms to 25.5 ms. Rows fall at 10.5 and 20.5 ms, when the probe has run 10 and 20 times;
  // the next would be due at 30.5 ms.
  captureConsoleRun(25000000);
  EXPECT_EQ(0, command("close-sample-csv").status);
  // Closing a file that is already closed succeeds as well.
  EXPECT_EQ(0, command("close-sample-csv").status);
  // The probe runs every millisecond on its own; a row every 10 ms.
  const char *const rows =
      "SRT,periods,a,b\n0.01050000,10,0\n0.02050000,20,0\n";
  EXPECT_EQ(rows, contents(csv));
  // Closed: no further rows.
  captureConsoleRun(20000000);
  EXPECT_EQ(rows, contents(csv));
}

TEST_F(Smp2FieldSamplerTest, AFloat32FieldPrintsWithEightDecimals) {
  // A 32-bit real published beside the probe's own fields.
  Smp::IModel *probe = sim()->GetFirstModel("probe");
  ASSERT_NE(nullptr, probe);
  // Static, because the publication refers to this variable and outlives the test body, up to the
  // teardown of the fixture.
  static Smp::Float32 gain;
  // Assigned and not initialised, since a static would still hold -2.5 when the test is repeated
  // in one process.
  gain = 0.25f;
  Smp::IPublication *receiver = sim()->getModelPublisher(probe);
  receiver->PublishField(const_cast<char *>("gain"), const_cast<char *>(""),
                         &gain);
  ASSERT_EQ(0, command("sample-value", {{"path", "/Simulator/board/probe.gain"},
                                        {"label", "gain"}})
                   .status);
  vorn_Propval frequency{};
  frequency.Typ = voTY_Double;
  frequency.d = 1000.0;
  vorn_writeValue(smp, "sampleFreq", frequency, 0);
  std::string csv = document("run.csv", "");
  ASSERT_EQ(0, command("open-sample-csv", {{"file", csv}}).status);
  // At 1000 Hz the first row falls at 1 ms, inside this run of 1.5 ms. The second run ends at 2.5
  // ms and takes in the row at 2 ms. Both gains are exact in binary, so the eight decimals show no
  // rounding.
  captureConsoleRun(1500000);
  // Read anew at every row.
  gain = -2.5f;
  captureConsoleRun(1000000);
  EXPECT_EQ(0, command("close-sample-csv").status);
  EXPECT_EQ("SRT,gain\n0.00100000,0.25000000\n0.00200000,-2.50000000\n",
            contents(csv));
}

// A failed open still occupies the sampler: the next open is refused, even with a good path, until
// close-sample-csv has been called.
TEST_F(Smp2FieldSamplerTest, AFileThatDidNotOpenStaysOpenUntilClosed) {
  Outcome failed =
      command("open-sample-csv", {{"file", "/nonexistent/dir/run.csv"}});
  EXPECT_EQ("Could not open CSV file for writing.", failed.error);
  std::string csv = document("run.csv", "");
  EXPECT_EQ("CSV file is already open, close it first.",
            command("open-sample-csv", {{"file", csv}}).error);
  EXPECT_EQ(0, command("close-sample-csv").status);
  EXPECT_EQ(0, command("open-sample-csv", {{"file", csv}}).status);
  EXPECT_EQ("CSV file is already open, close it first.",
            command("open-sample-csv", {{"file", csv}}).error);
}

} // namespace

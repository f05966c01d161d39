// fictcall's standard output as a file, a full device, nothing, a dead pipe, a terminal; the report's place and name.
#include "fictcall_process.h"

namespace fictcall_process {
namespace {

TEST(Output, ResultToFile) {
  const Outcome got = run(Launch{{library(Lib::Fictdev), "ead", "1"}, {}, Sink::File});
  EXPECT_TRUE(same_output(got.out, "11.1099999999999994\r\n"));
  EXPECT_EQ(got.exit_code, 0);
}

TEST(Output, ReportToFile) {
  const Outcome got = run(Launch{{library(Lib::Fictdev), "ea", "abc"}, {}, Sink::File});
  EXPECT_TRUE(same_report(got.out, kConvert, not_a_number("abc")));
  EXPECT_EQ(got.exit_code, 1);
}

TEST(Output, LongResultToFile) {
  const std::string digits = std::string(5000, '0') + "1";
  const Outcome got = run(Launch{{library(Lib::Fixture), "stdnebstr", digits}, {}, Sink::File});
  EXPECT_TRUE(same_output(got.out, "stdnebstr(T:'" + digits + "')\r\n"));
  EXPECT_EQ(got.exit_code, 0);
}

// A run whose result could not be written does not end as a success.
TEST(Output, FullDeviceFailsTheRun) {
  for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
           {"ea", "0"}, {"cdetail"}, {"ea", "abc"}}) {
    std::vector<std::string> all{library(Lib::Fixture)};
    all.insert(all.end(), args.begin(), args.end());
    const Outcome got = run(Launch{all, {}, Sink::DevFull});
    EXPECT_EQ(got.signal, 0) << args[0];
    EXPECT_EQ(got.exit_code, 1) << args[0];
  }
}

TEST(Output, ClosedOutputFailsTheRun) {
  const Outcome got = run(Launch{{library(Lib::Fixture), "ea", "0"}, {}, Sink::Closed});
  EXPECT_EQ(got.signal, 0);
  EXPECT_EQ(got.exit_code, 1);
}

TEST(Output, ClosedOutputWithNothingToWriteSucceeds) {
  const Outcome got = run(Launch{{library(Lib::Fixture), "xyz"}, {}, Sink::Closed});
  EXPECT_EQ(got.exit_code, 0);
}

TEST(Output, PipeWithoutReaderFailsTheRunWithoutSignal) {
  for (const char *command : {"ea", "cdetail"}) {
    const Outcome got = run(Launch{{library(Lib::Fixture), command}, {}, Sink::NoReader});
    EXPECT_EQ(got.signal, 0) << command;
    EXPECT_EQ(got.exit_code, 1) << command;
  }
}

TEST(Output, Terminal) {
  if (windows())
    GTEST_SKIP() << "Wine puts a console of its own between the program and a terminal and re-encodes what "
                    "reaches it: see Output.ConsoleUnderWine";
  Outcome got = run(Launch{{library(Lib::Fictdev), "ead", "1"}, {}, Sink::Terminal});
  EXPECT_TRUE(same_output(got.out, "11.1099999999999994\r\n"));
  EXPECT_EQ(got.exit_code, 0);
  got = run(Launch{{library(Lib::Fixture), "cdetail"}, {}, Sink::Terminal});
  EXPECT_TRUE(same_output(got.out, "cdetail()" + all_bytes() + "\r\n"));
  got = run(Launch{{library(Lib::Fictdev), "crsa", "0"}, {}, Sink::Terminal});
  EXPECT_TRUE(same_report(got.out, kAccess, kAccessMessage));
  EXPECT_EQ(got.exit_code, 1);
}

// Under Wine a terminal is a console, written line by line; what reaches the
// terminal is Wine's rendering of it, so only the ASCII text is compared.
TEST(Output, ConsoleUnderWine) {
  if (!windows()) GTEST_SKIP() << "a Windows test";
  Outcome got = run(Launch{{library(Lib::Fictdev), "ead", "1"}, {}, Sink::Terminal});
  EXPECT_NE(got.out.find("11.1099999999999994"), std::string::npos) << escaped(got.out);
  EXPECT_EQ(got.exit_code, 0);
  got = run(Launch{{library(Lib::Fictdev), "crsa", "0"}, {}, Sink::Terminal});
  EXPECT_NE(got.out.find("EAccessViolation"), std::string::npos) << escaped(got.out);
  EXPECT_EQ(got.exit_code, 1);
}

// The report's place and the program's name in it.

TEST(ReportPlace, SameSiteSamePlaceInEveryRun) {
  const Launch launch{{library(Lib::Fictdev), "ea", "abc"}};
  const std::string first = place_of(run(launch).out);
  ASSERT_EQ(first.size(), 8u);
  EXPECT_EQ(place_of(run(launch).out), first);
  EXPECT_EQ(place_of(run(Launch{{library(Lib::Fictdev), "sa", "1", "xyz"}}).out), first);
}

TEST(ReportPlace, DifferentSitesDifferentPlaces) {
  const std::string convert = place_of(run(Launch{{library(Lib::Fictdev), "ea", "abc"}}).out);
  const std::string access = place_of(run(Launch{{library(Lib::Fictdev), "crsa", "0"}}).out);
  const std::string invalid = place_of(run(Launch{{library(Lib::Fictdev), "ea", "3e9"}}).out);
  EXPECT_NE(convert, access);
  EXPECT_NE(convert, invalid);
  EXPECT_NE(access, invalid);
}

TEST(ReportProgramName, CutTo63Bytes) {
  const TempDir dir("fictcall_name");
  // A Windows program sees file names in its code page, where Wine stores
  // them in UTF-8: the name with é as its one byte, the file as two.
  const std::string name = std::string(60, 'n') + "\xE9" "-0123456789";
  const std::string file = windows() ? std::string(60, 'n') + "\xC3\xA9" "-0123456789.exe" : name;
  const std::string copy = dir.path + "/" + file;
  ASSERT_TRUE(copy_file(fictcall().path(), copy));
  const Outcome got =
      harness::run(fictcall().at(copy), Launch{{library(Lib::Fictdev), "ea", "abc"}, utf8_file_names()});
  const std::string head = "Exception EConvertError dans le module " + name.substr(0, 63) + " \xE0 ";
  EXPECT_EQ(got.out.substr(0, head.size()), head) << escaped(got.out);
  EXPECT_EQ(got.exit_code, 1);
}

}  // namespace
}  // namespace fictcall_process

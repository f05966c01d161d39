// Printing and reporting, against a scripted standard output.
#include "print.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "scripted_platform.h"

namespace {

using print::Failure;
using print::FailureKind;

// The scripted state is shared by the whole program, so it is replaced before each test; otherwise
// writes or failures set up by one test would leak into the next. Each test also gets its own out.
class Print : public testing::Test {
 protected:
  void SetUp() override { scripted::state() = scripted::State{}; }
  print::Output out;
};

// Returns all bytes written since the writes were last cleared, not only those of this flush.
// Blocks that went out earlier are therefore part of the result.
std::string flushed(print::Output &out) {
  platform::IoError error{};
  EXPECT_TRUE(out.flush(&error));
  return scripted::written();
}

// The expected value is the number modulo 65536: -777 + 65536 = 64759, 100000 - 65536 = 34464, and
// 65536 itself gives 0. The smallest int32_t is written as a subtraction because 2147483648 does
// not fit in an int.
TEST_F(Print, IntegerIsItsLow16BitsUnsigned) {
  const std::pair<int32_t, const char *> rows[] = {
      {0, "0"},          {500, "500"},     {-777, "64759"}, {100000, "34464"},
      {-15536, "50000"}, {65535, "65535"}, {65536, "0"},    {-2147483647 - 1, "0"},
  };
  for (const auto &[value, text] : rows) {
    // Clearing the writes and taking a new Output leaves only this row's bytes to compare.
    scripted::state().writes.clear();
    print::Output o;
    print::integer(o, value);
    EXPECT_EQ(flushed(o), text) << value;
  }
}

TEST_F(Print, TextIsCopiedByteForByte) {
  // The literal is split after \xE9 because a hex escape takes in every hex digit that follows,
  // and the next letter is an e. The bytes \x80 and \xFF would show a conversion between character
  // sets.
  print::text(out, " entr\xE9" "e analogique 1\x80\xFF ");
  print::line_end(out);
  EXPECT_EQ(flushed(out), " entr\xE9" "e analogique 1\x80\xFF \r\n");
}

// A null text adds no bytes and is no failure; the line end still follows.
TEST_F(Print, NullTextPrintsAnEmptyLine) {
  print::text(out, nullptr);
  print::line_end(out);
  EXPECT_EQ(flushed(out), "\r\n");
}

TEST_F(Print, RealUsesTheSeparator) {
  print::Separator comma(',');
  // Only the decimal separator changes. The long tail of digits comes from the double nearest to
  // 11.11 and belongs to the expected output, so a shorter rendering would fail here.
  print::real(out, 11.11, comma);
  print::line_end(out);
  EXPECT_EQ(flushed(out), "11,1099999999999994\r\n");
}

// The line is 300 + 2 = 302 bytes: two blocks of 128 leave by themselves and the remaining 46 wait
// for the flush.
TEST_F(Print, BufferedOutputIsWrittenIn128ByteBlocks) {
  const std::string long_text(300, 'x');
  print::text(out, long_text.c_str());
  print::line_end(out);
  // Asserted, not just expected, because the next lines index the first two writes.
  ASSERT_EQ(scripted::state().writes.size(), 2u) << "two full blocks before the flush";
  EXPECT_EQ(scripted::state().writes[0].size(), 128u);
  EXPECT_EQ(scripted::state().writes[1].size(), 128u);
  EXPECT_EQ(flushed(out), long_text + "\r\n");
  EXPECT_EQ(scripted::state().writes.back().size(), 300u + 2 - 256);
}

// 126 + 2 = 128 bytes fill the block exactly. It must go out when it fills, not when a further
// byte arrives, and the flush must not add an empty write.
TEST_F(Print, ExactlyOneBlockIsWrittenWhenFull) {
  print::text(out, std::string(126, 'y').c_str());
  print::line_end(out);
  EXPECT_EQ(scripted::state().writes.size(), 1u);
  EXPECT_EQ(flushed(out), std::string(126, 'y') + "\r\n");
  EXPECT_EQ(scripted::state().writes.size(), 1u) << "nothing left for the flush";
}

TEST_F(Print, ConsoleIsWrittenAtOnce) {
  // out was constructed before this line, so it can pass only if the console is asked about later
  // than in the constructor of Output.
  scripted::state().console = true;
  print::text(out, "titre (fictif)");
  EXPECT_EQ(scripted::written(), "titre (fictif)") << "written before any flush";
  print::line_end(out);
  EXPECT_EQ(flushed(out), "titre (fictif)\r\n");
}

// The first error sticks. Writing is made possible again with fail_from = -1, yet line_end and
// flush must write nothing, not even the 72 bytes beyond the failed block, and flush must still
// give code 101. Otherwise the output would have a hole in its middle.
TEST_F(Print, FailedWriteIsKeptAndNothingMoreIsWritten) {
  scripted::state().fail_from = 0;
  scripted::state().error = {101, true};
  print::text(out, std::string(200, 'z').c_str());  // the first block fails
  platform::IoError error{};
  ASSERT_TRUE(out.failed(&error));
  EXPECT_EQ(error.code, 101);
  scripted::state().fail_from = -1;
  print::line_end(out);
  EXPECT_FALSE(out.flush(&error));
  EXPECT_EQ(error.code, 101);
  EXPECT_EQ(scripted::written(), "");
}

TEST_F(Print, FailedFlushAtExitIsReported) {
  scripted::state().fail_from = 0;
  // Only the first write fails. A report has to get through even though out has already failed,
  // unlike the ordinary output of the test above, and the lost 500 must not reappear before it.
  scripted::state().fail_until = 1;  // the result's write fails, the report's succeeds
  print::integer(out, 500);
  print::line_end(out);
  platform::IoError error{};
  ASSERT_FALSE(out.flush(&error));
  print::report(out, Failure{FailureKind::InOutError, 0, nullptr, error});
  EXPECT_EQ(scripted::written(),
            "Exception EInOutError dans le module fictcall \xE0 0041A2B3.\nDisque plein.\r\n");
}

// One failure and the exact bytes of its report; name becomes part of the test's name, so it must
// be unique and made of letters and digits.
struct ReportRow {
  const char *name;
  Failure failure;
  const char *text;
};

// GoogleTest finds this by argument-dependent lookup and shows the row's name in messages instead
// of a dump of its bytes.
void PrintTo(const ReportRow &row, std::ostream *os) { *os << row.name; }

class Report : public testing::TestWithParam<ReportRow> {
 protected:
  void SetUp() override { scripted::state() = scripted::State{}; }
};

// 1234 has no line end and is still in the buffer, so it must not appear before the report. A
// finished line is kept, as ReportKeepsTheLinesDone checks.
TEST_P(Report, TwoLines) {
  print::Output out;
  print::integer(out, 1234);  // output not yet written is dropped
  print::report(out, GetParam().failure);
  EXPECT_EQ(scripted::written(), GetParam().text);
}

// The module and offset are those that a fresh scripted::State gives. kind must be a string
// literal, since the pieces are joined at compile time. The heading ends in \n alone, while the
// message after it ends in \r\n.
#define HEAD(kind) "Exception " kind " dans le module fictcall \xE0 0041A2B3.\n"

// Fields left out of a Failure are zero, hence the addresses 00000000 in the AccessViolation row.
// In the I/O rows the flag decides how a code is read: {5, true} has a message of its own, while
// {5, false} is shown as the bare number 5. A code without a message, such as {105, true}, is
// shown as a number too. The two external exceptions go through from_call_end, so they check that
// conversion as well, and code 1 is padded to 00000001.
INSTANTIATE_TEST_SUITE_P(
    Rows, Report,
    testing::Values(
        ReportRow{"ConvertError", {FailureKind::ConvertError, 0, "abc", {}},
                  HEAD("EConvertError") "'abc' n'est pas une valeur flottante correcte.\r\n"},
        ReportRow{"ConvertErrorKeepsTheArgumentAsTyped", {FailureKind::ConvertError, 0, " 1.\xE9.", {}},
                  HEAD("EConvertError") "' 1.\xE9.' n'est pas une valeur flottante correcte.\r\n"},
        ReportRow{"Overflow", {FailureKind::Overflow, 0, nullptr, {}},
                  HEAD("EOverflow") "D\xE9" "bordement flottant.\r\n"},
        ReportRow{"InvalidOp", {FailureKind::InvalidOp, 0, nullptr, {}},
                  HEAD("EInvalidOp") "Op\xE9ration flottante incorrecte.\r\n"},
        ReportRow{"AccessViolation", {FailureKind::AccessViolation, 0, nullptr, {}},
                  HEAD("EAccessViolation") "Violation d'acc\xE8s \xE0 l'adresse 00000000. "
                                           "Lecture de l'adresse 00000000.\r\n"},
        ReportRow{"AccessViolationRead", {FailureKind::AccessViolation, 0, nullptr, {}, {0x6500134B, 0x10, false}},
                  HEAD("EAccessViolation") "Violation d'acc\xE8s \xE0 l'adresse 6500134B. "
                                           "Lecture de l'adresse 00000010.\r\n"},
        ReportRow{"AccessViolationWrite", {FailureKind::AccessViolation, 0, nullptr, {}, {0x6500134B, 0x10, true}},
                  HEAD("EAccessViolation") "Violation d'acc\xE8s \xE0 l'adresse 6500134B. "
                                           "\xC9" "criture de l'adresse 00000010.\r\n"},
        ReportRow{"AccessViolationLargest32BitAddresses",
                  {FailureKind::AccessViolation, 0, nullptr, {}, {0xFFFFFFFF, 0xFFFFFFFF, false}},
                  HEAD("EAccessViolation") "Violation d'acc\xE8s \xE0 l'adresse FFFFFFFF. "
                                           "Lecture de l'adresse FFFFFFFF.\r\n"},
        ReportRow{"DivByZero", {FailureKind::DivByZero, 0, nullptr, {}}, HEAD("EDivByZero") "Division par z\xE9ro.\r\n"},
        ReportRow{"IntOverflow", {FailureKind::IntOverflow, 0, nullptr, {}},
                  HEAD("EIntOverflow") "D\xE9" "bordement d'entier.\r\n"},
        ReportRow{"ZeroDivide", {FailureKind::ZeroDivide, 0, nullptr, {}},
                  HEAD("EZeroDivide") "Division flottante par z\xE9ro.\r\n"},
        ReportRow{"Underflow", {FailureKind::Underflow, 0, nullptr, {}},
                  HEAD("EUnderflow") "Soupassement flottant.\r\n"},
        ReportRow{"Privilege", {FailureKind::Privilege, 0, nullptr, {}},
                  HEAD("EPrivilege") "Instruction privil\xE9gi\xE9" "e.\r\n"},
        ReportRow{"IllegalInstruction", {FailureKind::IllegalInstruction, 0, nullptr, {}},
                  HEAD("EIllegalInstruction") "Instruction ill\xE9gale.\r\n"},
        ReportRow{"ExternalExceptionCode", print::from_call_end(platform::CallEnd::SystemException, 0xE06D7363, 0),
                  HEAD("EExternalException") "Exception externe E06D7363.\r\n"},
        ReportRow{"ExternalExceptionCodeInEightDigits", print::from_call_end(platform::CallEnd::SystemException, 1, 0),
                  HEAD("EExternalException") "Exception externe 00000001.\r\n"},
        ReportRow{"FileNotFound", {FailureKind::InOutError, 0, nullptr, {2, true}},
                  HEAD("EInOutError") "Fichier introuvable.\r\n"},
        ReportRow{"BadFileName", {FailureKind::InOutError, 0, nullptr, {3, true}},
                  HEAD("EInOutError") "Nom de fichier incorrect.\r\n"},
        ReportRow{"TooManyOpenFiles", {FailureKind::InOutError, 0, nullptr, {4, true}},
                  HEAD("EInOutError") "Trop de fichiers ouverts.\r\n"},
        ReportRow{"AccessDenied", {FailureKind::InOutError, 0, nullptr, {5, true}},
                  HEAD("EInOutError") "Acc\xE8s au fichier refus\xE9.\r\n"},
        ReportRow{"ReadPastEnd", {FailureKind::InOutError, 0, nullptr, {100, true}},
                  HEAD("EInOutError") "Lecture au del\xE0 de la fin de fichier.\r\n"},
        ReportRow{"DiskFull", {FailureKind::InOutError, 0, nullptr, {101, true}},
                  HEAD("EInOutError") "Disque plein.\r\n"},
        ReportRow{"OutputNotOpen", {FailureKind::InOutError, 0, nullptr, {105, true}},
                  HEAD("EInOutError") "Erreur E/S 105.\r\n"},
        ReportRow{"BadNumericInput", {FailureKind::InOutError, 0, nullptr, {106, true}},
                  HEAD("EInOutError") "Saisie num\xE9rique incorrecte.\r\n"},
        ReportRow{"SystemCodeShownAsNumber", {FailureKind::InOutError, 0, nullptr, {32, false}},
                  HEAD("EInOutError") "Erreur E/S 32.\r\n"},
        ReportRow{"SystemCodeEqualToARuntimeCode", {FailureKind::InOutError, 0, nullptr, {5, false}},
                  HEAD("EInOutError") "Erreur E/S 5.\r\n"}),
    [](const testing::TestParamInfo<ReportRow> &info) { return std::string(info.param.name); });

TEST_F(Print, ReportPlaceIsEightUppercaseHexDigits) {
  // A short offset shows the padding: 0xAB must come out as 000000AB.
  scripted::state().offset = 0xAB;
  print::report(out, Failure{FailureKind::Overflow, 0, nullptr, {}});
  // The heading up to the place is 46 bytes long; the next 10 are the eight digits, the full stop
  // and the newline.
  EXPECT_EQ(scripted::written().substr(0, 46), "Exception EOverflow dans le module fictcall \xE0 ");
  EXPECT_EQ(scripted::written().substr(46, 10), "000000AB.\n");
}

TEST_F(Print, ReportProgramNameCutTo63Bytes) {
  // The cut falls right after the last p, so neither past63 nor the extension may appear.
  scripted::state().program = std::string(63, 'p') + "past63.exe";
  print::report(out, Failure{FailureKind::Overflow, 0, nullptr, {}});
  const std::string head = "Exception EOverflow dans le module " + std::string(63, 'p') + " \xE0 ";
  EXPECT_EQ(scripted::written().substr(0, head.size()), head);
}

TEST_F(Print, ReportAddressesAbove32BitsShowSixteenDigits) {
  if (sizeof(uintptr_t) < 8) GTEST_SKIP() << "addresses have 32 bits";
  // The skip above acts only at run time, so this must compile on 32-bit targets too; the explicit
  // casts allow the narrowing there.
  const uintptr_t instruction = static_cast<uintptr_t>(uint64_t{0x00007F6EBD525339});
  // The smallest address that needs more than eight digits. It is shown with sixteen, not with
  // nine.
  const uintptr_t just_above = static_cast<uintptr_t>(uint64_t{0x100000000});
  print::report(out, Failure{FailureKind::AccessViolation, 0, nullptr, {}, {instruction, just_above, true}});
  EXPECT_EQ(scripted::written(), HEAD("EAccessViolation") "Violation d'acc\xE8s \xE0 l'adresse 00007F6EBD525339. "
                                                          "\xC9" "criture de l'adresse 0000000100000000.\r\n");
}

// A fault shows the module and offset of its instruction, and the
// instruction and the address in its message.
TEST_F(Print, FaultReportedAtItsInstruction) {
  scripted::state().module = "libfaulty.so";
  scripted::state().offset = 0x1339;
  print::report(out, print::from_fault({platform::FaultKind::AccessViolation, 0x65001339, 0x10, true}));
  // The address looked up must be that of the faulting instruction, neither the address it
  // accessed (0x10) nor a place in the reporting code.
  EXPECT_EQ(scripted::state().described, uintptr_t{0x65001339});
  EXPECT_EQ(scripted::written(), "Exception EAccessViolation dans le module libfaulty.so \xE0 00001339.\n"
                                 "Violation d'acc\xE8s \xE0 l'adresse 65001339. \xC9" "criture de l'adresse 00000010.\r\n");
}

// Checks only the start of each report, enough to show that from_fault maps each kind listed here
// to its own exception name. The messages are checked by the Report rows.
TEST_F(Print, EveryFaultKindHasItsReport) {
  using platform::FaultKind;
  const std::pair<FaultKind, const char *> rows[] = {
      {FaultKind::AccessViolation, "EAccessViolation"}, {FaultKind::DivByZero, "EDivByZero"},
      {FaultKind::IntOverflow, "EIntOverflow"},         {FaultKind::Privilege, "EPrivilege"},
      {FaultKind::IllegalInstruction, "EIllegalInstruction"}, {FaultKind::ZeroDivide, "EZeroDivide"},
      {FaultKind::Overflow, "EOverflow"},               {FaultKind::Underflow, "EUnderflow"},
      {FaultKind::InvalidOp, "EInvalidOp"},
  };
  for (const auto &[kind, name] : rows) {
    scripted::state().writes.clear();
    print::Output o;
    print::report(o, print::from_fault({kind, 0x401000, 0, false}));
    // "Exception " is 10 bytes and " dans le module " is 16. Including the text after the name
    // means that a longer name with the same beginning cannot pass.
    EXPECT_EQ(scripted::written().substr(0, 10 + std::strlen(name) + 16),
              std::string("Exception ") + name + " dans le module ")
        << name;
  }
}

// A fault after a result line was done, in the library's clean-up: the line
// stays, a line not yet done does not.
TEST_F(Print, ReportKeepsTheLinesDone) {
  // 500 is completed by line_end and must survive, although it is still in the buffer when the
  // report starts. The half line after it is dropped, so the report begins on a line of its own.
  print::integer(out, 500);
  print::line_end(out);
  print::text(out, "half a line");
  print::report(out, Failure{FailureKind::DivByZero, 0, nullptr, {}});
  EXPECT_EQ(scripted::written(), "500\r\n" HEAD("EDivByZero") "Division par z\xE9ro.\r\n");
}

// A console is written at once and other output in blocks, but the bytes must not differ,
// including the lone \n after the heading.
TEST_F(Print, ReportOnConsoleGivesTheSameBytes) {
  scripted::state().console = true;
  print::report(out, Failure{FailureKind::Overflow, 0, nullptr, {}});
  EXPECT_EQ(scripted::written(), HEAD("EOverflow") "D\xE9" "bordement flottant.\r\n");
}

// With an argument of 5001 bytes the report spans many 128-byte blocks. Nothing may be cut,
// neither the final x nor the words after it, so no fixed-size buffer may limit the message.
TEST_F(Print, LongReportIsWrittenWhole) {
  const std::string argument(5000, '7');
  const std::string arg = argument + "x";
  print::report(out, Failure{FailureKind::ConvertError, 0, arg.c_str(), {}});
  EXPECT_EQ(scripted::written(),
            HEAD("EConvertError") "'" + arg + "' n'est pas une valeur flottante correcte.\r\n");
}

}  // namespace

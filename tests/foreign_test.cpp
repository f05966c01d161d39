// A library file for another system or processor is named for what it is and for the build that loads it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foreign.h"

namespace {

// Builds the smallest ELF and PE headers that tell a system and processor, writes each to a
// temporary file and checks what platform::describe_foreign says of it. The call returns whether
// the file is foreign and puts its text in the caller's buffer. The table of headers and expected
// texts serves the first two tests; the last uses files that are no image.
struct ForeignRow {
  const char *name;
  std::vector<unsigned char> header;
  const char *said;  // by any build for which the file is foreign
};

// e_machine is the 16-bit field at offset 18, low byte first because h[5] = 1 declares
// little-endian: 183 (0xb7) becomes b7 00. Class 1 is 32-bit, 2 is 64-bit.
std::vector<unsigned char> elf(unsigned char elf_class, unsigned machine) {
  std::vector<unsigned char> h(64, 0);
  h[0] = 0x7f, h[1] = 'E', h[2] = 'L', h[3] = 'F', h[4] = elf_class, h[5] = 1;
  h[18] = static_cast<unsigned char>(machine & 0xff), h[19] = static_cast<unsigned char>(machine >> 8);
  return h;
}

// The field at 0x3c holds the offset of the PE signature, here 0x80. The signature's last two
// bytes stay zero, and the machine follows at 0x84, low byte first: 0x8664 becomes 64 86.
std::vector<unsigned char> pe(unsigned machine) {
  std::vector<unsigned char> h(0x80 + 24, 0);
  h[0] = 'M', h[1] = 'Z', h[0x3c] = 0x80;
  h[0x80] = 'P', h[0x81] = 'E';
  h[0x84] = static_cast<unsigned char>(machine & 0xff), h[0x85] = static_cast<unsigned char>(machine >> 8);
  return h;
}

// The order matters: ProgramNameWithoutExeIsTheSame picks rows 0 and 3 by index.
const std::vector<ForeignRow> &rows() {
  static const std::vector<ForeignRow> table = {
      {"Windows32", pe(0x14c), "a 32-bit x86 Windows library: use the 32-bit fictcheck.exe"},
      {"Windows64", pe(0x8664), "a 64-bit x86 Windows library: use the 64-bit fictcheck.exe"},
      {"LinuxX8664", elf(2, 62), "an x86-64 Linux library: use fictcheck built for Linux x86-64"},
      {"LinuxArm64", elf(2, 183), "an arm64 Linux library: use fictcheck built for Linux arm64"},
      {"LinuxX86", elf(1, 3), "a 32-bit x86 Linux library"},
      {"WindowsArm64", pe(0xaa64), "a Windows library for another processor"},
      {"LinuxRiscV", elf(2, 243), "a library for another processor"},
  };
  return table;
}

std::string write_file(const std::string &name, const std::vector<unsigned char> &bytes) {
  // Each test's files of its own: ctest runs the tests at once.
  const std::string path = testing::TempDir() + "foreign_" +
                           testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
  std::FILE *f = std::fopen(path.c_str(), "wb");
  EXPECT_NE(f, nullptr) << path;
  if (f) {
    // An empty vector still leaves an empty file, which NoImageIsNotForeign needs.
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return path;
}

// Every build is one of the four kinds of the table: its own files are not
// foreign, every other kind is, said in full.
TEST(ForeignLibrary, EveryKindButTheBuildsOwnIsNamed) {
  int own = 0;
  for (const ForeignRow &row : rows()) {
    const std::string path = write_file(row.name, row.header);
    char said[200] = "";
    if (platform::describe_foreign(path.c_str(), "fictcheck.exe", said, sizeof said)) {
      EXPECT_STREQ(said, row.said) << row.name;
    } else {
      ++own;
    }
    std::remove(path.c_str());
  }
  EXPECT_EQ(own, 1) << "the build's own kind of file is not in the table, or is there twice";
}

TEST(ForeignLibrary, ProgramNameWithoutExeIsTheSame) {
  // One row is Linux and one Windows, so no build owns both and at least one comparison is of a
  // foreign file.
  const ForeignRow &linux_row = rows()[3], &windows_row = rows()[0];
  for (const ForeignRow *row : {&linux_row, &windows_row}) {
    const std::string path = write_file(row->name, row->header);
    char with[200] = "", without[200] = "";
    const bool a = platform::describe_foreign(path.c_str(), "fictcheck.exe", with, sizeof with);
    const bool b = platform::describe_foreign(path.c_str(), "fictcheck", without, sizeof without);
    EXPECT_EQ(a, b);
    EXPECT_STREQ(with, without);
    std::remove(path.c_str());
  }
}

TEST(ForeignLibrary, NoImageIsNotForeign) {
  // The second text exceeds 64 bytes, so its content and not its length must rule it out.
  for (const char *bytes : {"", "not a library at all, but long enough to hold a header of sixty-four bytes"}) {
    const std::string text(bytes);
    const std::string path = write_file("text", std::vector<unsigned char>(text.begin(), text.end()));
    char said[200] = "untouched";
    EXPECT_FALSE(platform::describe_foreign(path.c_str(), "fictcheck", said, sizeof said));
    // A false return must leave the buffer as it was.
    EXPECT_STREQ(said, "untouched");
    std::remove(path.c_str());
  }
  char said[200] = "untouched";
  EXPECT_FALSE(platform::describe_foreign("/nonexistent/libnothing.so", "fictcheck", said, sizeof said));
}

}  // namespace

// The library file's export and import tables, read from disk: hosts bind by
// name, some by ordinal, and a stray dependency makes the library fail to load
// on a machine that lacks it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "exporttable.h"
#include "fictdev_names.h"
#include "interface/interface.h"

namespace {

const std::vector<std::string> kExpectedNames = fictdev_names();

std::string lower(std::string s) {
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// What a hardened build (Debian's flags) calls in the C library: the stack
// protector's failure and the checked forms of the string functions.
bool hardening_symbol(const std::string &name) {
  const std::string chk = "_chk";
  return name == "__stack_chk_fail" ||
         (name.rfind("__", 0) == 0 && name.size() > chk.size() + 2 &&
          name.compare(name.size() - chk.size(), chk.size(), chk) == 0);
}

// Windows' own DLLs and its C runtime. On ELF systems the C library alone:
// each library needed is mapped and searched at every load, and a host that
// does not link the C library (Free Pascal's) fails at exit in glibc's loader
// when the library needs nothing at all. Nothing is taken from it but, in a
// hardened build, its checks.
bool allowed_dependency(const exporttable::Table &table, const std::string &name) {
  const std::string n = lower(name);
  if (table.format == exporttable::Format::kPe)
    return n == "kernel32.dll" || n == "msvcrt.dll" || n.rfind("api-ms-win-", 0) == 0;
  return n == "libc.so.6" &&
         std::all_of(table.undefined.begin(), table.undefined.end(), hardening_symbol);
}

class ExportTableTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { table_ = new exporttable::Table(exporttable::read(FICTDEV_PATH)); }
  static void TearDownTestSuite() {
    delete table_;
    table_ = nullptr;
  }
  void SetUp() override { ASSERT_EQ(table_->error, "") << FICTDEV_PATH; }

  static std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const auto &e : table_->exports) out.push_back(e.name);
    return out;
  }

  static exporttable::Table *table_;
};

exporttable::Table *ExportTableTest::table_ = nullptr;

TEST_F(ExportTableTest, ExactlyTheEightyNames) {
  std::vector<std::string> got = names();
  std::sort(got.begin(), got.end());
  std::vector<std::string> missing, extra;
  std::set_difference(kExpectedNames.begin(), kExpectedNames.end(), got.begin(), got.end(),
                      std::back_inserter(missing));
  std::set_difference(got.begin(), got.end(), kExpectedNames.begin(), kExpectedNames.end(),
                      std::back_inserter(extra));
  EXPECT_EQ(missing, std::vector<std::string>{});
  EXPECT_EQ(extra, std::vector<std::string>{});
  EXPECT_EQ(got.size(), kExpectedNames.size()) << "a name is exported twice";
}

TEST_F(ExportTableTest, NamesCarryNoDecoration) {
  for (const auto &name : names()) {
    EXPECT_EQ(name.find('@'), std::string::npos) << name;
    EXPECT_NE(name[0], '_') << name;
  }
}

TEST_F(ExportTableTest, AlphabeticalWithOrdinalsOneToEighty) {
  if (table_->format != exporttable::Format::kPe) GTEST_SKIP() << "ordinals exist in PE images only";
  ASSERT_EQ(names(), kExpectedNames);
  for (size_t i = 0; i < table_->exports.size(); ++i)
    EXPECT_EQ(table_->exports[i].ordinal, i + 1) << table_->exports[i].name;
}

TEST_F(ExportTableTest, NoForwarders) {
  for (const auto &e : table_->exports) EXPECT_FALSE(e.forwarded) << e.name;
}

TEST_F(ExportTableTest, ImageNamesItselfWithoutLibPrefix) {
  if (table_->format != exporttable::Format::kPe) GTEST_SKIP() << "PE images only";
  EXPECT_EQ(lower(table_->image_name), "fictdev.dll");
}

TEST_F(ExportTableTest, DependsOnTheSystemAndItsCRuntimeOnly) {
#if defined(FICTDEV_SANITIZED)
  GTEST_SKIP() << "a sanitizer build loads the sanitizer runtimes and libstdc++ by design";
#endif
  // Every DLL imports from kernel32, and every ELF library needs libc.so.6:
  // an empty list is a misread table or a library that a host without the C
  // library cannot unload.
  EXPECT_FALSE(table_->imports.empty());
  for (const auto &dll : table_->imports) EXPECT_TRUE(allowed_dependency(*table_, dll)) << dll;
}

}  // namespace

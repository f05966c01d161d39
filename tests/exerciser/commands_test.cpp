// The command table's lookup and the facts of the binding list.
#include "commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

// Each rejected text is a near miss: other case, a name cut short or extended, a space or tab at
// an end, a byte outside ASCII.
TEST(CommandFind, MatchesExactBytesOnly) {
  ASSERT_NE(commands::find("ea"), nullptr);
  EXPECT_STREQ(commands::find("ea")->name, "ea");
  EXPECT_STREQ(commands::find("cnsbstr")->name, "cnsbstr");
  for (const char *text : {"EA", "Ea", "e", "eax", "ea ", " ea", "", "stdsadstr\t", "\xE9"})
    EXPECT_EQ(commands::find(text), nullptr) << "'" << text << "'";
}

// Compares addresses, so find must return the table's own record; of two commands sharing a name,
// at least one would fail.
TEST(CommandFind, EveryCommandFindsItself) {
  for (const commands::Command &c : commands::kCommands) EXPECT_EQ(commands::find(c.name), &c) << c.name;
}

// The set merges duplicates, so a repeated name leaves it smaller than kBindingCount.
TEST(BindingList, NamesAreDistinct) {
  std::set<std::string> names(std::begin(commands::kBindingNames), std::end(commands::kBindingNames));
  EXPECT_EQ(names.size(), commands::kBindingCount);
}

TEST(BindingList, FourBoundNamesHaveNoCommand) {
  for (const char *name : {"stdeadouble", "ceadouble", "stdrsb", "crsb"}) {
    bool bound = false;
    for (const char *b : commands::kBindingNames) bound = bound || std::strcmp(b, name) == 0;
    EXPECT_TRUE(bound) << name;
    EXPECT_EQ(commands::find(name), nullptr) << name;
  }
}

// The index is asserted before it is used, so a wrong one stops the test instead of reading past
// the names.
TEST(CommandTable, RecordsPointAtTheirOwnBinding) {
  for (const commands::Command &c : commands::kCommands) {
    ASSERT_LT(c.binding, commands::kBindingCount) << c.name;
    EXPECT_STREQ(commands::kBindingNames[c.binding], c.name);
  }
}

struct NearestRow {
  const char *edge;
  const char *text;
  std::string nearest;  // the names, comma-separated
};

// Joins the names in the order nearest() gives them, so a row checks order as well as choice. The
// 4 is the capacity of out.
std::string nearest_of(const char *text) {
  const commands::Command *out[4];
  const size_t n = commands::nearest(text, out, 4);
  std::string names;
  for (size_t i = 0; i < n; ++i) names += (i ? "," : "") + std::string(out[i]->name);
  return names;
}

// A swap of neighbours has no cost of its own: sdtsa is two edits from stdsa, level with stdnsa
// and stdrsa, so all three appear.
TEST(CommandNearest, Rows) {
  const NearestRow rows[] = {
      {"CaseAloneIsTheNearest", "EA", "ea"},
      {"CaseBeatsALetter", "Stdsa", "stdsa"},
      {"SwappedLettersAreTwoEdits", "sdtsa", "stdsa,stdnsa,stdrsa"},
      {"OneEditEitherWay", "stdsdstr", "stdsadstr,stdsbstr"},
      {"AtMostFourInTableOrder", "stdnX", "stdea,stdnea,stdsa,stdnsa"},
      {"FartherThanTwoEditsIsNone", "xyzzy", ""},
      {"LongerThanEveryNameIsNone", "stdnsadstrstdnsadstr", ""},
  };
  for (const NearestRow &row : rows) EXPECT_EQ(nearest_of(row.text), row.nearest) << row.edge;
}

}  // namespace

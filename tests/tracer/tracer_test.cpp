// The tracer in process: the forms of numbers and texts, the settings and the name filter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "format.h"
#include "interface/interface.h"
#include "settings.h"

namespace {

// --- Numbers and texts --------------------------------------------------------

struct DoubleRow {
  double x;
  const char *text;
  const char *json;
};

// Each value is formatted twice, plain and as JSON. The two differ only for infinities and NaN,
// which JSON cannot write as numbers and which become quoted strings.
TEST(Forms, DoublesReadBackToTheirBitsWithAPointOrAnExponent) {
  const double inf = std::numeric_limits<double>::infinity();
  // Seventeen significant digits bring a double back exactly, which is why 11.11 reads
  // 11.109999999999999. 1e16 has seventeen digits and still prints in full, with .0 added; 1e17
  // would need eighteen and takes an exponent.
  const DoubleRow rows[] = {
      {0.0, "0.0", "0.0"},
      {-0.0, "-0.0", "-0.0"},
      {-777.0, "-777.0", "-777.0"},
      {11.11, "11.109999999999999", "11.109999999999999"},
      {0.1, "0.10000000000000001", "0.10000000000000001"},
      {1e16, "10000000000000000.0", "10000000000000000.0"},
      {1e17, "1e+17", "1e+17"},
      {1e-5, "1.0000000000000001e-05", "1.0000000000000001e-05"},
      {0.0001, "0.0001", "0.0001"},
      {1e300, "1.0000000000000001e+300", "1.0000000000000001e+300"},
      {5e-324, "4.9406564584124654e-324", "4.9406564584124654e-324"},
      {inf, "inf", "\"inf\""},
      {-inf, "-inf", "\"-inf\""},
      {std::nan(""), "nan", "\"nan\""},
  };
  for (const DoubleRow &row : rows) {
    tracer::Buffer text_form, json_form;
    tracer::append_double(row.x, false, &text_form);
    tracer::append_double(row.x, true, &json_form);
    const std::string text = text_form.str(), json = json_form.str();
    if (row.json) {
      EXPECT_EQ(text, row.text);
      EXPECT_EQ(json, row.json);
    }
    if (std::isfinite(row.x)) {
      const double back = std::strtod(text.c_str(), nullptr);
      // The bits are compared, not the values: 0.0 == -0.0 holds, so a lost sign would pass an
      // ordinary comparison.
      EXPECT_EQ(std::memcmp(&back, &row.x, sizeof back), 0) << text;
      EXPECT_NE(text.find_first_of(".e"), std::string::npos) << text;
    }
  }
}

struct TextRow {
  const char *bytes;
  const char *text;
  const char *json;
};

// Bytes become UTF-8 through their Windows-1252 character: 0x80 is the euro sign, U+20AC, written
// e2 82 ac. Control bytes, 0x7f and the five bytes without a character are escaped, in a different
// notation for each form. A null pointer gives a bare word, which keeps it apart from the quoted
// empty text.
TEST(Forms, TextsAreWindows1252DecodedWithTheUnprintableEscaped) {
  const TextRow rows[] = {
      {"entr\xe9" "e", "\"entr\xc3\xa9" "e\"", "\"entr\xc3\xa9" "e\""},
      {"\x80\x9f\xff", "\"\xe2\x82\xac\xc5\xb8\xc3\xbf\"", "\"\xe2\x82\xac\xc5\xb8\xc3\xbf\""},
      {"a\x01\n\x7f", "\"a\\x01\\x0a\\x7f\"", "\"a\\u0001\\u000a\\u007f\""},
      {"\x81\x8d\x8f\x90\x9d", "\"\\x81\\x8d\\x8f\\x90\\x9d\"", "\"\\u0081\\u008d\\u008f\\u0090\\u009d\""},
      {"q\"b\\", "\"q\\\"b\\\\\"", "\"q\\\"b\\\\\""},
      {"", "\"\"", "\"\""},
      {nullptr, "NULL", "null"},
  };
  for (const TextRow &row : rows) {
    tracer::Buffer text_form, json_form;
    tracer::append_text(row.bytes, false, &text_form);
    tracer::append_text(row.bytes, true, &json_form);
    const std::string text = text_form.str(), json = json_form.str();
    EXPECT_EQ(text, row.text);
    EXPECT_EQ(json, row.json);
  }
}

TEST(Forms, ErrorResultsAreTheInterfacesErrorValuesAndEmptyTexts) {
  iface::Value v;
  v.integer = -777;
  EXPECT_TRUE(tracer::is_error(iface::index_of("stdea"), v, false));
  v.integer = 0;
  EXPECT_FALSE(tracer::is_error(iface::index_of("stdea"), v, false));
  // The last argument says that the export is absent, which makes even the result 0 an error.
  EXPECT_TRUE(tracer::is_error(iface::index_of("stdea"), v, true));
  v.real = -777.0;
  EXPECT_TRUE(tracer::is_error(iface::index_of("cead"), v, false));
  for (const char *t : {"", "-777"}) {
    v.text = t;
    EXPECT_TRUE(tracer::is_error(iface::index_of("stdeadstr"), v, false)) << t;
  }
  // The text is matched whole: -777.5 only begins like the error value.
  v.text = "-777.5";
  EXPECT_FALSE(tracer::is_error(iface::index_of("stdeadstr"), v, false));
}

TEST(Forms, AFindingIsALineAnObjectAnInstantEventAndASummaryLine) {
  // The fields are the sequence number, the start in nanoseconds, the thread, the export, whether
  // the host is at fault, and the text. Chrome's ts is in microseconds, so 2500 becomes 2.500.
  const tracer::Finding g{7, 2500, 42, iface::index_of("stdea"), true, "the host calls `stdea` \"so\""};
  struct Row {
    tracer::Format format;
    const char *record;
  };
  const Row rows[] = {
      {tracer::Format::Text, "# finding at #7 stdea (host): the host calls `stdea` \"so\"\n"},
      {tracer::Format::Json,
       "{\"finding\": \"the host calls `stdea` \\\"so\\\"\", \"fn\": \"stdea\", \"side\": \"host\", \"seq\": 7}\n"},
      {tracer::Format::Chrome,
       ",\n{\"name\": \"finding\", \"cat\": \"finding\", \"ph\": \"i\", \"s\": \"t\", \"ts\": 2.500, \"pid\": 9, "
       "\"tid\": 42, \"args\": {\"finding\": \"the host calls `stdea` \\\"so\\\"\", \"fn\": \"stdea\", \"side\": "
       "\"host\", \"seq\": 7}}"},
  };
  for (const Row &row : rows) {
    tracer::Buffer b;
    tracer::finding(row.format, g, 9, &b);
    EXPECT_EQ(b.str(), row.record);
  }

  // One call of 1000 ns makes minimum, mean and maximum equal: 1.0us in the text, 0.000001000
  // seconds in JSON. The expected summaries name stdea alone, so exports that were not called must
  // be left out.
  tracer::Stat stats[iface::kEntryCount];
  tracer::add(&stats[iface::index_of("stdea")], 1000, false);
  tracer::Buffer text, json;
  tracer::summary(tracer::Format::Text, stats, 9, &text, {g});
  tracer::summary(tracer::Format::Json, stats, 9, &json, {g});
  EXPECT_EQ(text.str(),
            "# summary: export calls errors min mean max\n# stdea 1 0 1.0us 1.0us 1.0us\n"
            "# finding: stdea (host): the host calls `stdea` \"so\"\n");
  EXPECT_EQ(json.str(),
            "{\"summary\": {\"stdea\": {\"calls\": 1, \"errors\": 0, \"min\": 0.000001000, \"mean\": 0.000001000, "
            "\"max\": 0.000001000, \"findings\": [\"the host calls `stdea` \\\"so\\\"\"]}}}\n");
}

// --- Settings -----------------------------------------------------------------

TEST(Settings, ConfLinesAreKeysAndValuesWithCommentsAndBlanksDropped) {
  tracer::Settings s;
  // Set before reading and named by no line of the text, so it must survive: a conf changes only
  // the keys it holds.
  s.output = "kept";
  // The first line is a comment although it holds an = sign. The space inside /a b/libx.so stays
  // while those around the path go, a line without = and an unknown key are passed over, and the
  // last line counts without a newline.
  tracer::read_conf("# a comment = not a key\n library =  /a b/libx.so # its path\r\nformat=json\n"
                    "filter = *str,-cs*\nnonsense\nother = 1\nflush = line",
                    &s);
  EXPECT_EQ(s.library, "/a b/libx.so");
  EXPECT_EQ(s.format, "json");
  EXPECT_EQ(s.filter, "*str,-cs*");
  EXPECT_EQ(s.flush, "line");
  EXPECT_EQ(s.output, "kept");
}

struct FilterRow {
  const char *filter;
  const char *name;
  bool traced;
};

// A pattern must cover the whole name: ea does not take in nea. Exclusion wins over inclusion, so
// csadstr, which fits both parts of *str,-cs*, is not traced. With only dashed patterns, whatever
// they do not fit is traced.
TEST(Settings, FilterIncludesByPatternAndExcludesByDashedPattern) {
  const FilterRow rows[] = {
      {"", "stdea", true},
      {"*str,-cs*", "stdsadstr", true},
      {"*str,-cs*", "csadstr", false},
      {"*str,-cs*", "stdea", false},
      {"-cs*", "stdea", true},
      {"-cs*", "csa", false},
      {" stdea , cea ", "cea", true},
      {"std?a", "stdea", true},
      {"std?a", "stdsad", false},
      {"*", "detail", true},
      {"ea", "nea", false},
      {"-*", "ea", false},
  };
  for (const FilterRow &row : rows) EXPECT_EQ(tracer::traced(row.filter, row.name), row.traced) << row.filter << " " << row.name;
}

}  // namespace

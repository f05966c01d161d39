// fictcheck's report: the table and the JSON document, from the check's findings.
#include "report.h"

#include "text.h"

namespace check {
namespace {

// Lays a finished Report out as a table for people or as a JSON document. Both functions only
// build and return a string, which main writes. Whether an export fails is not stored but derived
// from its findings being non-empty, by the same rule in both formats.
std::string padded(const std::string &s, size_t width) {
  // Text that fills its column still gets one space, so neighbours never run together, and the
  // unsigned subtraction cannot wrap.
  return s.size() >= width ? s + " " : s + std::string(width - s.size(), ' ');
}

constexpr size_t kName = 14, kPresent = 9, kConvention = 12, kVerdict = 10;

std::string verdict(const ExportReport &e) {
  // Findings are tested before presence: an absent name can have one, for instance when it is
  // exported only decorated, and then fails.
  if (!e.findings.empty()) return "fails";
  return e.present ? "conforms" : "absent";
}

}  // namespace

std::string table(const Report &report) {
  std::string out = "library: " + report.library + "\n";
  for (const std::string &f : report.findings) out += "finding: " + escaped(f) + "\n";
  out += padded("name", kName) + padded("present", kPresent) + padded("convention", kConvention) +
         padded("verdict", kVerdict) + "finding\n";
  size_t present = 0, failing = 0;
  for (const ExportReport &e : report.exports) {
    present += e.present ? 1u : 0u;
    failing += e.findings.empty() ? 0u : 1u;
    std::string row = padded(e.name, kName) + padded(e.present ? "yes" : "no", kPresent) +
                      padded(e.convention, kConvention) + verdict(e);
    // The finding column starts at 14 + 9 + 12 + 10 = 45. A failing row is 40 wide after "fails",
    // so the first finding follows 5 spaces; further ones get a line of their own, indented by 45.
    for (size_t i = 0; i < e.findings.size(); ++i) {
      if (i == 0) {
        row = padded(row, kName + kPresent + kConvention + kVerdict);
      } else {
        row += "\n" + std::string(kName + kPresent + kConvention + kVerdict, ' ');
      }
      row += escaped(e.findings[i]);
    }
    out += row + "\n";
  }
  // An absent name with a finding counts as absent and as not conforming, so the three counts can
  // add up to more than the total.
  out += std::to_string(report.exports.size()) + " names: " + std::to_string(present) + " present, " +
         std::to_string(report.exports.size() - present) + " absent, " + std::to_string(failing) +
         " not conforming\n";
  return out;
}

std::string json(const Report &report) {
  std::string out = "{\n  \"library\": " + json_string_path(report.library) + ",\n";
  if (!report.findings.empty()) {
    out += "  \"findings\": [";
    for (size_t f = 0; f < report.findings.size(); ++f) out += (f ? ", " : "") + json_string_1252(report.findings[f]);
    out += "],\n";
  }
  out += "  \"exports\": [\n";
  for (size_t i = 0; i < report.exports.size(); ++i) {
    const ExportReport &e = report.exports[i];
    // The name goes in unescaped, which relies on the interface's names having no quote or
    // backslash. An absent name without findings has "conforms" true here where the table says
    // "absent", so a reader needs "present" as well.
    out += std::string("    {\"name\": \"") + e.name + "\", \"present\": " + (e.present ? "true" : "false") +
           ", \"conforms\": " + (e.findings.empty() ? "true" : "false") + ", \"findings\": [";
    for (size_t f = 0; f < e.findings.size(); ++f) out += (f ? ", " : "") + json_string_1252(e.findings[f]);
    // JSON allows no comma after the last element.
    out += i + 1 < report.exports.size() ? "]},\n" : "]}\n";
  }
  return out + "  ]\n}\n";
}

}  // namespace check

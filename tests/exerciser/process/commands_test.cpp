// fictcall's every command against the fixture library, each answering with what it received.
#include "fictcall_process.h"

namespace fictcall_process {
namespace {

// The fixture's ids follow the binding list: ea 1, nea 2, ... cnsbstr 72.

std::vector<Row> every_command() {
  std::vector<Row> rows;
  const Lib F = Lib::Fixture;
  // integer (channel): id*1000 + 7
  for (const auto &[name, out] : std::vector<std::pair<std::string, std::string>>{
           {"ea", "1007"}, {"rsa", "7007"}, {"eb", "11007"}, {"rsb", "15007"}, {"stdea", "22007"},
           {"cea", "23007"}, {"stdrsa", "36007"}, {"crsa", "37007"}, {"stdeb", "44007"}, {"ceb", "45007"}})
    rows.push_back(ok(name, F, {name, "7"}, out + "\r\n"));
  // integer (third, fourth): id*1000 + 10*3 + 4
  for (const auto &[name, out] : std::vector<std::pair<std::string, std::string>>{
           {"sa", "5034"}, {"sb", "13034"}, {"stdsa", "32034"}, {"csa", "33034"}, {"stdsb", "48034"},
           {"csb", "49034"}})
    rows.push_back(ok(name, F, {name, "3", "4"}, out + "\r\n"));
  // text (channel)
  for (const std::string name : {"nea", "nead", "nsa", "nsad", "neb", "nsb", "stdnea", "cnea", "stdnead",
                                 "cnead", "stdnsa", "cnsa", "stdnsad", "cnsad", "stdneb", "cneb", "stdnsb",
                                 "cnsb"})
    rows.push_back(ok(name, F, {name, "7"}, name + "(I:7)\r\n"));
  // real (channel): id*1e6 + 7
  for (const auto &[name, out] : std::vector<std::pair<std::string, std::string>>{
           {"ead", "4000007"}, {"rsad", "10000007"}, {"stdead", "26000007"}, {"cead", "27000007"},
           {"stdeas", "54000007"}, {"stdrsad", "42000007"}, {"crsad", "43000007"}, {"stdrsas", "56000007"}})
    rows.push_back(ok(name, F, {name, "7"}, out + "\r\n"));
  // real writes, channel 7 and value 2.5 in the export's own order: id*1e6 + 7000 + 2.5
  for (const auto &[name, out] : std::vector<std::pair<std::string, std::string>>{
           {"sad", "8007002.5"}, {"stdsad", "38007002.5"}, {"csad", "39007002.5"}, {"stdsas", "55007002.5"}})
    rows.push_back(ok(name, F, {name, "7", "2.5"}, out + "\r\n"));
  // text, no parameter
  for (const std::string name : {"titre", "detail", "stdtitre", "ctitre", "stddetail"})
    rows.push_back(ok(name, F, {name}, name + "()\r\n"));
  rows.push_back(ok("cdetail", F, {"cdetail"}, "cdetail()" + all_bytes() + "\r\n"));
  // text (text)
  for (const std::string name : {"stdeadstr", "stdneadstr", "stdnsadstr", "stdebstr", "stdnebstr", "stdnsbstr",
                                 "ceadstr", "cneadstr", "cnsadstr", "cebstr", "cnebstr", "cnsbstr"})
    rows.push_back(ok(name, F, {name, "7"}, name + "(T:'7')\r\n"));
  // text (third, fourth)
  for (const std::string name : {"stdsadstr", "stdsbstr", "csadstr", "csbstr"})
    rows.push_back(ok(name, F, {name, "3", "4"}, name + "(T:'3',T:'4')\r\n"));
  // bound, exported by the fixture, and still no command
  for (const std::string name : {"stdeadouble", "ceadouble", "stdrsb", "crsb"})
    rows.push_back(ok("NotACommand_" + name, F, {name, "7"}, ""));
  return rows;
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, Runs, testing::ValuesIn(every_command()), row_name<Row>);

}  // namespace
}  // namespace fictcall_process

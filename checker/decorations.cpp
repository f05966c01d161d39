// Export names decorated as a 32-bit Windows linker does, found in the export table.
#include "decorations.h"

#include <map>

#include "exporttable.h"
#include "interface/interface.h"

namespace check {
namespace {

// The interface name that a decorated one stands for: _name, @name,
// name@bytes, _name@bytes.
std::string undecorated(const std::string &name) {
  std::string s = name;
  if (!s.empty() && (s[0] == '_' || s[0] == '@')) s.erase(0, 1);
  const size_t at = s.rfind('@');
  if (at != std::string::npos && at + 1 < s.size() &&
      s.find_first_not_of("0123456789", at + 1) == std::string::npos)
    s.erase(at);
  return s;
}

}  // namespace

void check_decorations(std::vector<Probe> &probes, const std::string &path) {
  const exporttable::Table table = exporttable::read(path);
  if (!table.error.empty() || table.format != exporttable::Format::kPe) return;
  std::map<size_t, std::string> decorated;
  for (const exporttable::Export &x : table.exports) {
    const std::string base = undecorated(x.name);
    const size_t i = iface::index_of(base.c_str());
    if (base == x.name || i == iface::kEntryCount) continue;
    std::string &names = decorated[i];
    names += (names.empty() ? "" : ", ") + x.name;
  }
  for (const auto &d : decorated) {
    Probe &p = probes[d.first];
    const std::string name = p.entry().name;
    p.add_finding(Probe::Kind::Decoration,
                  p.present() ? "also exported as " + d.second + ": export names carry no decoration"
                              : "exported only as " + d.second + ", decorated: a host that looks up " + name +
                                    " finds nothing");
  }
}

}  // namespace check

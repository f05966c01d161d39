// fictdev's entries of the interface table, by name and alphabetical: the
// order of its export lists and, on Windows, of its ordinals 1 to 80.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "interface/interface.h"

inline std::vector<std::string> fictdev_names() {
  std::vector<std::string> names;
  for (const iface::Entry &e : iface::kEntries)
    if (e.in_fictdev) names.push_back(e.name);
  std::sort(names.begin(), names.end());
  return names;
}

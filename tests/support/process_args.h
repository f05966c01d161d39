// What the process tests of the programs share: their settings, how a
// program under Wine names this machine's paths, the launcher's words, and
// which environment entries choose a locale.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace process_args {

// An environment variable's value, or built_in when it is unset or empty.
inline std::string setting(const char *variable, const char *built_in) {
  const char *value = std::getenv(variable);
  return value && *value ? value : built_in;
}

// A program whose file name ends in .exe is a Windows one, run under Wine.
inline bool is_windows_program(const std::string &path) {
  return path.size() >= 4 && path.compare(path.size() - 4, 4, ".exe") == 0;
}

// A path of this machine as a Windows program under Wine names it: under Z:,
// and with the UTF-8 of the file names (é, €) as the bytes of the code page,
// Windows-1252.
inline std::string windows_path(const std::string &path) {
  std::string w = !path.empty() && path[0] == '/' ? "Z:" : "";
  for (size_t i = 0; i < path.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    if (c == '/') {
      w += '\\';
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < path.size()) {
      w += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(path[++i]) & 0x3F));
    } else if (path.compare(i, 3, "\xE2\x82\xAC") == 0) {
      w += '\x80';
      i += 2;
    } else {
      w += path[i];
    }
  }
  return w;
}

// The words of a line separated by spaces, as a launcher setting gives them.
inline std::vector<std::string> words(const std::string &line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    const size_t j = line.find(' ', i);
    const size_t end = j == std::string::npos ? line.size() : j;
    if (end > i) out.push_back(line.substr(i, end - i));
    i = end + 1;
  }
  return out;
}

inline bool is_locale_variable(const char *entry) {
  return std::strncmp(entry, "LC_", 3) == 0 || std::strncmp(entry, "LANG=", 5) == 0 ||
         std::strncmp(entry, "LANGUAGE=", 9) == 0;
}

}  // namespace process_args

// A C++ host of fictdev: the calls of the C host, through the same header.
// The library's texts are Windows-1252 bytes; to_utf8 converts them with
// the standard library alone, so it serves on Windows as well.
//   c++ host.cpp $(pkg-config --cflags --libs fictdev) -o host && ./host
#include <fictdev.h>

#include <cstring>
#include <iostream>
#include <string>

namespace {

// The characters of the bytes 0x80 to 0x9F; 0 where the code page has none.
// Every other byte is the character of the same number.
constexpr char32_t windows_1252_high[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::string to_utf8(const char *text) {
  std::string out;
  for (const char *p = text; *p != '\0'; ++p) {
    const auto byte = static_cast<unsigned char>(*p);
    char32_t c = byte >= 0x80 && byte < 0xA0 ? windows_1252_high[byte - 0x80] : byte;
    if (c == 0) c = 0xFFFD;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

int main() {
  std::cout << "stdsa(100, 0) = " << stdsa(100, 0) << '\n';
  std::cout << "stdrsa(0) = " << stdrsa(0) << '\n';
  std::cout << "ea(2) = " << ea(2) << '\n';
  std::cout.precision(17);
  std::cout << "csad(0, 11.0) = " << csad(0, 11.0) << '\n';
  std::cout << "csadstr(\"0\", \"3\") = \"" << csadstr("0", "3") << "\"\n";
  const char *name = stdnea(1);  // the library's storage: read, never freed
  std::cout << "stdnea(1) = \"" << to_utf8(name) << "\" (" << std::strlen(name) << " bytes)\n";
}

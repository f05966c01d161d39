// How fictcheck writes numbers and texts: in findings, in its table and in
// its JSON.
#pragma once

#include <cstdint>
#include <string>

namespace check {

// The shortest decimal text that reads back as the same number ("0.1",
// "1e+20", "nan", "-inf").
std::string number(double x);
std::string number(float x);
std::string number(int32_t n);

// A device text in double quotes, its bytes as they are: the table and the
// JSON escape what they must.
std::string quoted(const std::string &bytes);

// For the table: printable ASCII as it is, a backslash doubled, every other
// byte (controls, Windows-1252 letters) as \xNN.
std::string escaped(const std::string &bytes);

// A JSON string, quotes included, in ASCII: what is not printable ASCII is a
// \u escape. Device texts and findings are Windows-1252; a path is UTF-8
// when all of it is valid UTF-8 and Windows-1252 otherwise.
std::string json_string_1252(const std::string &bytes);
std::string json_string_path(const std::string &bytes);

}  // namespace check

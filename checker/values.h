// The values fictcheck calls exports with, and how it compares and writes them.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

namespace check {

// Several channels, valid and not on any device, and values unlike them, so
// that a swapped or mistyped parameter shows; -0.0, whose text is "-0".
inline constexpr int32_t kChannels[] = {0, 1, 2, 3, 4, 7, -1, 100, INT32_MAX, INT32_MIN};
inline constexpr int32_t kWriteChannels[] = {0, 1, 2, 3, 7, -1, INT32_MIN};
inline constexpr int32_t kIntValues[] = {6, -5, 12345, 1000000007, -2147483647};
inline constexpr double kRealValues[] = {3.0, -2.5, 0.375, 12345.678, 1e20, 7e-9, -0.0};
inline constexpr float kSingleValues[] = {3.0f, -2.5f, 0.375f, 0.1f, 1e20f, 7e-9f};

// What the real-number variants round: halfway cases both ways, values that
// truncation or rounding away from zero would change, and what no 32-bit
// integer holds.
inline const double kRoundedChannels[] = {0.5, 1.5, 2.5, 3.5, -0.5, -1.5, -2.5, 0.7, 1.4999999999999998,
                                   4294967296.0, 4294967297.0, -4294967295.0, 2147483647.5, 1e300,
                                   std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::quiet_NaN()};
inline const double kRoundedValues[] = {2.5, 3.5, -2.5, 7.5, -0.5, 0.7, 1e10, -3e9, 4294967297.0,
                                 std::numeric_limits<double>::quiet_NaN()};

// What the text variants parse: blanks, radix forms, signs, wrapping, text
// after the number, no number at all, a null pointer; the writes as well as
// the readings get the numbers beyond 32 bits, which are clamped.
struct TextArg {
  const char *text;  // null: a null pointer
};
inline constexpr TextArg kChannelTexts[] = {{" 1"}, {"1.9"}, {"&H1"}, {"&h3"}, {"&B1"}, {"&o7"}, {"&11"}, {"&"},
                                     {"+1"}, {"-1"}, {"4294967297"}, {"12abc"}, {"abc"}, {""}, {nullptr},
                                     {"\t1"}, {" &H1"}};
inline constexpr TextArg kWriteChannelTexts[] = {{" 1"}, {"1.9"}, {"&H1"}, {"abc"}, {""}, {nullptr},
                                                {"4294967297"}, {"-4294967296"}, {"-5"}};
inline constexpr TextArg kIntValueTexts[] = {{"7"}, {"2.7"}, {"&H10"}, {"-5"}, {"4000000000"}, {"+12"}, {" 9"},
                                             {"x"}, {""}, {nullptr}, {"4294967297"}, {"-4294967296"}};
inline constexpr TextArg kRealValueTexts[] = {{"3"}, {"1.5d1"}, {"&H10"}, {"1e20"}, {"7e-9"}, {"-2.5"}, {"0x1p-2"},
                                       {"1,5"}, {" 2"}, {"abc"}, {""}, {nullptr}};

uint64_t bits_of(double x);
// The same bits, or both NaN.
bool same_double(double a, double b);
// x as a single-precision export gives it back.
double single(double x);
// The interface's own texts of a number.
std::string int_text(int32_t n);
std::string double_text(double x);

}  // namespace check

// The text variants: every argument and result a text. Number results are
// written into per-thread buffers, one per export, so threads never see each
// other's results and a result lasts until its thread calls that export again.
#include "apparatus.h"
#include "fictdev.h"
#include "textconv.h"

namespace {

using textconv::text_to_double;
using textconv::text_to_int;

// Reads channels and values from text, runs the apparatus operation, and gives the outcome back as
// text. Names come straight from the apparatus constants, while numbers are written into the
// calling thread's row of results that the export's slot selects. Exports that return a number
// must each have a slot of their own, or one would overwrite the text another had just returned.
// kSlotCount has to stay last, because it sizes the buffer array.
enum Slot { kStdEad, kStdEb, kStdSad, kStdSb, kCEad, kCEb, kCSad, kCSb, kSlotCount };

// Rows are sized for the longer of the two number forms, so integer texts fit as well.
thread_local char results[kSlotCount][textconv::kDoubleTextSize];

// The pointer returned is into this thread's storage, so it must not be used after the thread
// ends.
const char *int_result(Slot slot, int32_t n) {
  textconv::int_to_text(n, results[slot]);
  return results[slot];
}

const char *double_result(Slot slot, double x) {
  textconv::double_to_text(x, results[slot]);
  return results[slot];
}

// The two-text writes read the channel before the value.
double write_analog(const char *value, const char *channel) {
  // The named local fixes the order; C++ leaves the order of evaluating call arguments
  // unspecified.
  const int32_t ch = text_to_int(channel);
  return apparatus::sad(text_to_double(value), ch);
}

int32_t write_binary(const char *value, const char *channel) {
  const int32_t ch = text_to_int(channel);
  // Reading stops at the first character that is not a digit, so "1.9" stores 1, where the
  // real-number variants would round it to 2.
  return apparatus::sb(text_to_int(value), ch);
}

}  // namespace

// A null or number-free channel text reads as 0 and therefore selects channel 0 instead of being
// refused.
FICTDEV_API const char *FICTDEV_STDCALL stdeadstr(const char *channel) { return double_result(kStdEad, apparatus::ead(text_to_int(channel))); }
// No slot is needed: the name is a constant, so later calls do not change it.
FICTDEV_API const char *FICTDEV_STDCALL stdneadstr(const char *channel) { return apparatus::nead(text_to_int(channel)); }
FICTDEV_API const char *FICTDEV_STDCALL stdsadstr(const char *value, const char *channel) { return double_result(kStdSad, write_analog(value, channel)); }
FICTDEV_API const char *FICTDEV_STDCALL stdnsadstr(const char *channel) { return apparatus::nsad(text_to_int(channel)); }
FICTDEV_API const char *FICTDEV_STDCALL stdebstr(const char *channel) { return int_result(kStdEb, apparatus::eb(text_to_int(channel))); }
FICTDEV_API const char *FICTDEV_STDCALL stdnebstr(const char *channel) { return apparatus::neb(text_to_int(channel)); }
FICTDEV_API const char *FICTDEV_STDCALL stdsbstr(const char *value, const char *channel) { return int_result(kStdSb, write_binary(value, channel)); }
FICTDEV_API const char *FICTDEV_STDCALL stdnsbstr(const char *channel) { return apparatus::nsb(text_to_int(channel)); }

FICTDEV_API const char *FICTDEV_CDECL ceadstr(const char *channel) { return double_result(kCEad, apparatus::ead(text_to_int(channel))); }
FICTDEV_API const char *FICTDEV_CDECL cneadstr(const char *channel) { return apparatus::nead(text_to_int(channel)); }
// The channel comes first here, but write_analog takes the value first. The separate slot keeps an
// earlier stdsadstr result intact.
FICTDEV_API const char *FICTDEV_CDECL csadstr(const char *channel, const char *value) { return double_result(kCSad, write_analog(value, channel)); }
FICTDEV_API const char *FICTDEV_CDECL cnsadstr(const char *channel) { return apparatus::nsad(text_to_int(channel)); }
FICTDEV_API const char *FICTDEV_CDECL cebstr(const char *channel) { return int_result(kCEb, apparatus::eb(text_to_int(channel))); }
FICTDEV_API const char *FICTDEV_CDECL cnebstr(const char *channel) { return apparatus::neb(text_to_int(channel)); }
FICTDEV_API const char *FICTDEV_CDECL csbstr(const char *channel, const char *value) { return int_result(kCSb, write_binary(value, channel)); }
FICTDEV_API const char *FICTDEV_CDECL cnsbstr(const char *channel) { return apparatus::nsb(text_to_int(channel)); }

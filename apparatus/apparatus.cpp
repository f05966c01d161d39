// The apparatus's seventeen operations: the fixed readings, the output registers and their read-backs, the names and texts.
#include "apparatus.h"

#include "numeric/numeric.h"

namespace apparatus {
namespace {

// Readings and names come from constants selected by channel, while writes go into registers that
// the read-back functions return later. A write checks its channel before it stores, so a refused
// one leaves the register as it was. The integer analog and the binary registers live here; the
// real analog one is in the header, where sad() fills it for rsad() to read.
constexpr int32_t kAnalogGain = 5;

// Output registers: zero at load, never reset.
int16_t analog_out_raw;
int32_t binary_out[2];

// Windows-1252 texts: \xE9 is the letter e with acute accent.
constexpr char kEmpty[] = "";
constexpr char kNameAnalogIn0[] = "entr\xE9" "e analogique 0";
constexpr char kNameAnalogIn1[] = " entr\xE9" "e analogique 1";
constexpr char kShortAnalogIn0[] = "entr\xE9" "e an. 0";
constexpr char kShortAnalogIn1[] = "entr\xE9" "e an. 1";
constexpr char kNameAnalogOut0[] = "sortie analogique 0";
constexpr char kNameBinaryIn0[] = "entr\xE9" "e binaire 0";
constexpr char kNameBinaryIn1[] = "entr\xE9" "e binaire 1";
constexpr char kNameBinaryOut0[] = "sortie binaire 0";
constexpr char kNameBinaryOut1[] = "sortie binaire 1";
constexpr char kTitle[] = "titre (fictif)";
constexpr char kDetail[] = "d\xE9" "tail de l'appareillage fictif ";

// A channel other than 0 or 1 yields an empty text, not a null pointer, so callers can use the
// result as a C string without a null check.
const char *pick(int32_t channel, const char *name0, const char *name1) {
  if (channel == 0) return name0;
  if (channel == 1) return name1;
  return kEmpty;
}

}  // namespace

int32_t ea(int32_t channel) {
  if (channel == 0) return 0;
  if (channel == 1) return 11;
  return kInvalidChannel;
}

const char *nea(int32_t channel) { return pick(channel, kNameAnalogIn0, kNameAnalogIn1); }

double ead(int32_t channel) {
  if (channel == 0) return 0.0;
  if (channel == 1) return 11.11;
  return kInvalidChannelReal;
}

const char *nead(int32_t channel) { return pick(channel, kShortAnalogIn0, kShortAnalogIn1); }

int32_t sa(int32_t value, int32_t channel) {
  if (channel != 0) return kInvalidChannel;
  // Multiply in unsigned arithmetic: the product wraps modulo 2^32 by rule.
  const uint32_t product = static_cast<uint32_t>(value) * static_cast<uint32_t>(kAnalogGain);
  // The register keeps only the low 16 bits, read as signed, while the caller gets all 32. For
  // value 7000 the product is 35000, and rsa(0) then gives -30536.
  analog_out_raw = static_cast<int16_t>(static_cast<uint16_t>(product));
  return static_cast<int32_t>(product);
}

const char *nsa(int32_t channel) { return pick(channel, kNameAnalogOut0, kEmpty); }

int32_t rsa(int32_t channel) { return channel == 0 ? analog_out_raw : kInvalidChannel; }

const char *nsad(int32_t channel) { return nsa(channel); }

double rsad(int32_t channel) { return channel == 0 ? analog_out_value : kInvalidChannelReal; }

// No channel is refused here: whatever is not 0, negatives included, reads 1.
int32_t eb(int32_t channel) { return channel == 0 ? 0 : 1; }

const char *neb(int32_t channel) { return pick(channel, kNameBinaryIn0, kNameBinaryIn1); }

int32_t sb(int32_t value, int32_t channel) {
  // Negative channels return 0, not kInvalidChannel, and store nothing. With the next test this
  // keeps the index at 0 or 1.
  if (channel < 0) return 0;
  if (channel > 1) return kInvalidChannel;
  binary_out[channel] = value;
  return value;
}

const char *nsb(int32_t channel) { return pick(channel, kNameBinaryOut0, kNameBinaryOut1); }

int32_t rsb(int32_t channel) {
  if (channel < 0) return 0;
  if (channel > 1) return kInvalidChannel;
  return binary_out[channel];
}

const char *titre() { return kTitle; }

const char *detail() { return kDetail; }

}  // namespace apparatus

// The apparatus: fixed readings, the output registers and the device texts.
// Every export of the library reaches the apparatus through these operations.
#pragma once

#include <cstdint>

#include "interface/interface.h"
#include "numeric/numeric.h"

namespace apparatus {

constexpr int32_t kInvalidChannel = iface::kInvalidChannel;
constexpr double kInvalidChannelReal = iface::kInvalidChannel;

int32_t ea(int32_t channel);
const char *nea(int32_t channel);
double ead(int32_t channel);
const char *nead(int32_t channel);
int32_t sa(int32_t value, int32_t channel);
const char *nsa(int32_t channel);
int32_t rsa(int32_t channel);
// The real analog output register, zero at load, never reset.
inline double analog_out_value;

// Inline, so that each export of the real analog write is the whole of it.
inline double sad(double value, int32_t channel) {
  constexpr uint64_t kGainBits = 0x3FF199999999999Au;  // 1.1
  if (channel != 0) return kInvalidChannelReal;
  analog_out_value = numeric::extended_product_by<kGainBits>(value);
  return analog_out_value;
}
const char *nsad(int32_t channel);
double rsad(int32_t channel);
int32_t eb(int32_t channel);
const char *neb(int32_t channel);
int32_t sb(int32_t value, int32_t channel);
const char *nsb(int32_t channel);
int32_t rsb(int32_t channel);
const char *titre();
const char *detail();

}  // namespace apparatus

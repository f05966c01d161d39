// The trace's three forms: the header, one record a call and the summary, as text, JSON Lines or Trace Event JSON.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "interface/call.h"

namespace tracer {

enum class Format { Text, Json, Chrome };

struct Header {
  std::string library;
  uint64_t pid;
  std::string start;
  std::vector<std::string> absent;
  std::string error;  // why no library answers; empty when one does
};

struct Call {
  uint64_t seq;
  uint64_t start_ns;  // since the proxy was loaded
  uint64_t dur_ns;
  uint64_t tid;
  size_t index;
  const iface::Arg *args;
  iface::Value ret;
  bool absent;
};

struct Stat {
  uint64_t calls = 0, errors = 0, min_ns = 0, max_ns = 0, total_ns = 0;
};

// Whether the host got the interface's error answer.
bool is_error(size_t index, const iface::Value &v, bool absent);
void add(Stat *stat, uint64_t dur_ns, bool error);

// Each appends to out. pid goes into every Trace Event.
void header(Format f, const Header &h, std::string *out);
void record(Format f, const Call &c, uint64_t pid, std::string *out);
void summary(Format f, const Stat (&stats)[iface::kEntryCount], uint64_t pid, std::string *out);

// The parts, for the tests.
void append_double(double x, bool json, std::string *out);
void append_text(const char *text, bool json, std::string *out);

}  // namespace tracer

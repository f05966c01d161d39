// The trace's three forms: the header, one record a call and the summary, as text, JSON Lines or Trace Event JSON.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "interface/call.h"

namespace tracer {

enum class Format { Text, Json, Chrome };

// Where the forms are written: a growing array whose appends are a bounds
// check and a copy, as a record takes a few dozen of them.
class Buffer {
 public:
  template <size_t N> Buffer &operator+=(const char (&s)[N]) { return append(s, N - 1); }
  Buffer &operator+=(char c) {
    if (used_ == store_.size()) grow(1);
    store_[used_++] = c;
    return *this;
  }
  Buffer &operator+=(const std::string &s) { return append(s.data(), s.size()); }
  Buffer &text(const char *s) { return append(s, std::strlen(s)); }
  Buffer &append(const char *s, size_t n) {
    if (store_.size() - used_ < n) grow(n);
    std::memcpy(&store_[0] + used_, s, n);
    used_ += n;
    return *this;
  }
  Buffer &append(size_t n, char c) {
    if (store_.size() - used_ < n) grow(n);
    std::memset(&store_[0] + used_, c, n);
    used_ += n;
    return *this;
  }
  const char *data() const { return store_.data(); }
  size_t size() const { return used_; }
  bool empty() const { return used_ == 0; }
  void clear() { used_ = 0; }
  void release() {
    std::string().swap(store_);
    used_ = 0;
  }
  std::string str() const { return std::string(store_.data(), used_); }

 private:
  void grow(size_t n) { store_.resize((used_ + n) * 2 + 256); }
  std::string store_;
  size_t used_ = 0;
};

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

// A fault of convention seen on a call: the host's or the real library's.
struct Finding {
  uint64_t seq;  // the call's record, or the last record before it when the call is not traced
  uint64_t start_ns;
  uint64_t tid;
  size_t index;
  bool host;
  std::string text;
};

struct Stat {
  uint64_t calls = 0, errors = 0, min_ns = 0, max_ns = 0, total_ns = 0;
};

// Whether the host got the interface's error answer.
bool is_error(size_t index, const iface::Value &v, bool absent);
void add(Stat *stat, uint64_t dur_ns, bool error);

// Each appends to out. pid goes into every Trace Event.
void header(Format f, const Header &h, Buffer *out);
void record(Format f, const Call &c, uint64_t pid, Buffer *out);
void finding(Format f, const Finding &g, uint64_t pid, Buffer *out);
void summary(Format f, const Stat (&stats)[iface::kEntryCount], uint64_t pid, Buffer *out,
             const std::vector<Finding> &findings = {});

// The parts, for the tests.
void append_double(double x, bool json, Buffer *out);
void append_text(const char *text, bool json, Buffer *out);

}  // namespace tracer

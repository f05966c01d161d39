// The framing of a worker's messages, which every system shares: what the supervisor makes of the bytes it has read, and the header the worker writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "worker.h"

namespace platform {
namespace channel {

constexpr char kVariable[] = "FICTDEV_WORKER_CHANNEL";
constexpr uint32_t kMaxMessage = 16u << 20;
// A message: its size and the size of the worker's standard output when it
// was sent, little-endian, then its bytes.
constexpr size_t kHeaderSize = 12;
// What one write carries at most: a shorter message is never seen in parts.
constexpr size_t kOneWrite = 4096;

// The supervisor's side: the bytes read and not yet delivered.
struct Inbox {
  std::string pending;
  size_t delivered = 0;       // of pending, the part the last Message gave out
  uint64_t out_reported = 0;  // of the worker's standard output, what an Output receipt has told
};

enum class Step { Deliver, Garbled, More };

// The next receipt that the bytes so far give, if any: Deliver with *receipt
// filled, Garbled for a message no worker writes (the caller ends the worker,
// and the end is its receipt), or More until more bytes arrive or the worker
// ends. ended says it has; out_size is then the size of its standard output.
inline Step next(Inbox &in, bool ended, uint64_t out_size, const WorkerEnding &ending, Receipt *receipt) {
  if (in.delivered) {  // the message the last call gave out is done with
    in.pending.erase(0, in.delivered);
    in.delivered = 0;
  }
  if (in.pending.size() >= kHeaderSize) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(in.pending.data());
    uint32_t size = 0;
    uint64_t written = 0;
    for (int i = 3; i >= 0; --i) size = size << 8 | p[i];
    for (int i = 11; i >= 4; --i) written = written << 8 | p[i];
    if (size > kMaxMessage) {
      in.pending.clear();
      return Step::Garbled;
    }
    if (in.pending.size() - kHeaderSize >= size) {
      if (written > in.out_reported) {
        in.out_reported = written;
        *receipt = {Receipt::Output, nullptr, 0, ending};
      } else {
        in.delivered = kHeaderSize + size;
        *receipt = {Receipt::Message, in.pending.data() + kHeaderSize, size, ending};
      }
      return Step::Deliver;
    }
  }
  if (!ended) return Step::More;
  // A message cut off by the end is no message.
  in.pending.clear();
  if (out_size > in.out_reported) {
    in.out_reported = out_size;
    *receipt = {Receipt::Output, nullptr, 0, ending};
  } else {
    *receipt = {Receipt::Ended, nullptr, 0, ending};
  }
  return Step::Deliver;
}

// The worker's side: the header, and as much of the message as fits one
// write, in out; returns how many bytes of out to write before the rest of
// the message (data + *sent_with_head, size - *sent_with_head).
inline size_t head(char (&out)[kOneWrite], const void *data, uint32_t size, uint64_t written, uint32_t *sent_with_head) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(size >> 8 * i & 0xFF);
  for (int i = 0; i < 8; ++i) out[4 + i] = static_cast<char>(written >> 8 * i & 0xFF);
  *sent_with_head = 0;
  if (size <= kOneWrite - kHeaderSize) {
    if (size > 0) std::memcpy(out + kHeaderSize, data, size);
    *sent_with_head = size;
  }
  return kHeaderSize + *sent_with_head;
}

}  // namespace channel
}  // namespace platform

// Many threads calling the text exports at once. Each thread keeps the
// pointers it got, waits until every other thread has made the same calls,
// and only then reads its results: they must still be its own.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fictdev.h"
#include "loader.h"

namespace {

constexpr size_t kThreads = 16;
constexpr size_t kRounds = 300;

class Barrier {
 public:
  explicit Barrier(size_t parties) : parties_(parties) {}
  void wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    const unsigned generation = generation_;
    if (++arrived_ == parties_) {
      arrived_ = 0;
      ++generation_;
      cv_.notify_all();
      return;
    }
    cv_.wait(lock, [&] { return generation != generation_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  const size_t parties_;
  size_t arrived_ = 0;
  unsigned generation_ = 0;
};

struct Exports {
  decltype(&stdeadstr) std_ead;
  decltype(&ceadstr) c_ead;
  decltype(&stdebstr) std_eb;
  decltype(&cebstr) c_eb;
  decltype(&stdsadstr) std_sad;
  decltype(&csadstr) c_sad;
  decltype(&stdsbstr) std_sb;
  decltype(&csbstr) c_sb;
  decltype(&stdnebstr) std_neb;
  decltype(&cnsbstr) c_nsb;
  decltype(&rsb) read_binary;
};

// One result kept by a thread and the text it must still read as.
struct Kept {
  const char *name;
  const char *got;
  std::string want;
};

// What each thread passes: its own value texts, so that its results differ
// from every other thread's.
struct Inputs {
  std::string real;     // for the analog writes
  std::string integer;  // for the binary writes
  const char *channel;  // a text that reads as channel 0 or 1
};

Inputs inputs_of(size_t thread) {
  static const char *const channels[] = {"0", "1", " 1", "&B0", "&H1", "+0", "1.9", "&o0"};
  return Inputs{std::to_string(100 + thread) + ".5", std::to_string(-1000 * static_cast<long long>(thread + 1) - 7),
                channels[thread % 8]};
}

TEST(Threads, EachThreadReadsItsOwnTextResults) {
  Library lib(FICTDEV_PATH);
  ASSERT_TRUE(lib.loaded());
  const Exports x{lib.get<decltype(&stdeadstr)>("stdeadstr"), lib.get<decltype(&ceadstr)>("ceadstr"),
                  lib.get<decltype(&stdebstr)>("stdebstr"),   lib.get<decltype(&cebstr)>("cebstr"),
                  lib.get<decltype(&stdsadstr)>("stdsadstr"), lib.get<decltype(&csadstr)>("csadstr"),
                  lib.get<decltype(&stdsbstr)>("stdsbstr"),   lib.get<decltype(&csbstr)>("csbstr"),
                  lib.get<decltype(&stdnebstr)>("stdnebstr"), lib.get<decltype(&cnsbstr)>("cnsbstr"),
                  lib.get<decltype(&rsb)>("rsb")};
  ASSERT_TRUE(x.std_ead && x.c_ead && x.std_eb && x.c_eb && x.std_sad && x.c_sad && x.std_sb && x.c_sb &&
              x.std_neb && x.c_nsb && x.read_binary);

  // The texts of the analog writes, taken on one thread before the others start.
  std::vector<std::string> analog(kThreads);
  for (size_t t = 0; t < kThreads; ++t) analog[t] = x.std_sad(inputs_of(t).real.c_str(), "0");
  ASSERT_EQ(std::set<std::string>(analog.begin(), analog.end()).size(), kThreads)
      << "the inputs must give every thread results of its own";

  // The writes change the apparatus: as the library asks of its callers,
  // they are serialised. Everything else runs at once.
  std::mutex writes;
  Barrier barrier(kThreads);
  std::vector<const char *> first_buffer(kThreads);
  std::vector<std::string> faults(kThreads);

  auto body = [&](size_t t) {
    const Inputs in = inputs_of(t);
    const bool one = std::strcmp(in.channel, "0") != 0 && std::strcmp(in.channel, "&B0") != 0 &&
                     std::strcmp(in.channel, "+0") != 0 && std::strcmp(in.channel, "&o0") != 0;
    const char *const v = in.real.c_str();
    const char *const i = in.integer.c_str();
    auto check = [&](const std::vector<Kept> &kept, size_t round) {
      for (const Kept &k : kept) {
        if (faults[t].empty() && (k.got == nullptr || k.want != k.got))
          faults[t] = "thread " + std::to_string(t) + " round " + std::to_string(round) + ": " + k.name +
                      " reads '" + (k.got ? k.got : "(null)") + "', want '" + k.want + "'";
      }
    };
    // Every round to the end, a fault or not: the others wait at the barrier.
    for (size_t round = 0; round < kRounds; ++round) {
      // Reads, and writes to channels the apparatus lacks, which store
      // nothing: no lock.
      std::vector<Kept> kept = {
          {"stdeadstr", x.std_ead(in.channel), one ? "11.11" : "0"},
          {"ceadstr", x.c_ead(in.channel), one ? "11.11" : "0"},
          {"stdebstr", x.std_eb(in.channel), one ? "1" : "0"},
          {"cebstr", x.c_eb(in.channel), one ? "1" : "0"},
          {"stdsadstr, invalid channel", x.std_sad(v, "3"), "-777"},
          {"csbstr, invalid channel", x.c_sb("2", i), "-777"},
          {"stdsbstr, negative channel", x.std_sb(i, "-1"), "0"},
          {"stdnebstr", x.std_neb(in.channel), one ? "entr\xE9" "e binaire 1" : "entr\xE9" "e binaire 0"},
          {"cnsbstr", x.c_nsb(in.channel), one ? "sortie binaire 1" : "sortie binaire 0"},
      };
      barrier.wait();  // every other thread has made the same calls since
      check(kept, round);

      // The writes change the apparatus: as the library asks of its
      // callers, they are serialised.
      {
        std::lock_guard<std::mutex> lock(writes);
        kept.resize(4);  // the reads stay kept; the other writes are called again
        kept.push_back({"stdsadstr", x.std_sad(v, "0"), analog[t]});
        kept.push_back({"csadstr", x.c_sad("0", v), analog[t]});
        kept.push_back({"stdsbstr", x.std_sb(i, "1"), in.integer});
        kept.push_back({"csbstr", x.c_sb("0", i), in.integer});
      }
      if (round == 0) first_buffer[t] = kept[4].got;
      barrier.wait();
      check(kept, round);
    }
  };

  std::vector<std::thread> threads;
  for (size_t t = 0; t < kThreads; ++t) threads.emplace_back(body, t);
  for (std::thread &th : threads) th.join();

  for (size_t t = 0; t < kThreads; ++t) EXPECT_EQ(faults[t], "") << faults[t];
  EXPECT_EQ(std::set<const char *>(first_buffer.begin(), first_buffer.end()).size(),
            kThreads)
      << "threads share a result buffer";
  // The last binary writes came from some thread, whole.
  const std::string last_binary = std::to_string(x.read_binary(1));
  bool known = false;
  for (size_t t = 0; t < kThreads; ++t) known = known || last_binary == inputs_of(t).integer;
  EXPECT_TRUE(known) << last_binary;
}

// A thread that used the text exports ends after the library is unloaded:
// nothing of the library may be left to run at its end, as the code is gone.
TEST(Threads, ThreadEndsAfterTheLibraryIsUnloaded) {
  auto lib = std::make_unique<Library>(FICTDEV_PATH);
  ASSERT_TRUE(lib->loaded());
  const auto std_ead = lib->get<decltype(&stdeadstr)>("stdeadstr");
  const auto c_sb = lib->get<decltype(&csbstr)>("csbstr");
  ASSERT_TRUE(std_ead && c_sb);
  std::promise<void> used, unloaded;
  std::future<void> unloaded_seen = unloaded.get_future();
  std::string results;
  std::thread user([&] {
    results = std::string(std_ead("1")) + " " + c_sb("0", "-5");
    used.set_value();
    unloaded_seen.wait();
  });
  used.get_future().wait();
  lib.reset();
  const bool still_loaded = library_is_loaded(FICTDEV_PATH);
  unloaded.set_value();
  user.join();
  EXPECT_EQ(results, "11.11 -5");
  EXPECT_FALSE(still_loaded) << "the library stayed loaded: the thread's end proves nothing";
}

}  // namespace

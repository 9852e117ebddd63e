// The core called from many threads at once: every call gives the bytes a
// serial call gives, as the core keeps no state that one call could leave
// for another. The threads run first, before any serial call.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "abi.h"
#include "expand.h"
#include "testing/records.h"
#include "testing/token_dump.h"

namespace zorv {
namespace {

using testing::encoded;
using testing::expand_records;
using testing::input_tokens;
using testing::Records;
using testing::records_of;

constexpr std::uint32_t kDerives = 10;

// Newtypes, enums, other shapes, explicit paths, refusals and parse errors.
constexpr const char* kInputs[] = {
    "struct Meters(f64);",
    "pub struct Count(pub u32);",
    "#[zorv_traits = \"other\"] struct Id(u64);",
    "/// A documented newtype.\nstruct Documented(#[doc = \"inner\"] i8);",
    "struct Wrapped(::core::num::Wrapping<i32>);",
    "struct Deep((((u8))));",
    "struct Generic<T>(T) where T: Copy;",
    "enum Color { Red, Green = 5, Blue }",
    "#[repr(u8)] enum Small { A = 1 << 2, B = { 3 } }",
    "#[zorv_traits = \"other\"] enum Other { A }",
    "enum Empty {}",
    "enum Shape { Circle(f64), Square }",
    "struct Named { v: f64 }",
    "struct Unit;",
    "union U { a: u8, b: i8 }",
    "#[zorv_traits = 5] struct Bad(u8);",
    "#[zorv_traits] enum Flag { A }",
    "struct 5;",
    "enum E { A = }",
    "struct Meters(f64) extra",
    "",
};
constexpr std::size_t kInputCount = std::size(kInputs);
constexpr std::size_t kCalls = kDerives * kInputCount;

constexpr unsigned kThreads = 32;
constexpr int kRounds = 20;

std::vector<Records> input_records() {
  std::vector<Records> records;
  for (const char* input : kInputs) records.push_back(records_of(input_tokens(input)));
  return records;
}

std::string expand_call(const std::vector<Records>& inputs, std::size_t call) {
  return encoded(*expand_records(static_cast<Derive>(call % kDerives), inputs[call / kDerives]));
}

std::string describe_call(std::size_t call) {
  return "derive " + std::to_string(call % kDerives) + " on \"" + kInputs[call / kDerives] + "\"";
}

TEST(Concurrency, ThreadsGiveTheBytesOfASerialRun) {
  const std::vector<Records> inputs = input_records();
  std::vector<std::vector<std::string>> outputs(kThreads, std::vector<std::string>(kCalls));
  std::atomic<bool> go{false};
  std::mutex mismatch_mutex;
  std::vector<std::string> mismatches;
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      for (int round = 0; round < kRounds; ++round) {
        // Each thread walks the calls from its own starting point, so that
        // different derives and inputs run side by side.
        for (std::size_t k = 0; k < kCalls; ++k) {
          const std::size_t call = (k + t * 7) % kCalls;
          std::string output = expand_call(inputs, call);
          if (round == 0) {
            outputs[t][call] = std::move(output);
          } else if (output != outputs[t][call]) {
            const std::lock_guard<std::mutex> lock(mismatch_mutex);
            mismatches.push_back("thread " + std::to_string(t) + ", round " + std::to_string(round) + ": " +
                                 describe_call(call));
          }
        }
      }
    });
  }
  go.store(true);
  for (std::thread& thread : threads) thread.join();
  for (const std::string& mismatch : mismatches) ADD_FAILURE() << "another output than in round 0: " << mismatch;

  for (std::size_t call = 0; call < kCalls; ++call) {
    const std::string serial = expand_call(inputs, call);
    EXPECT_EQ(expand_call(inputs, call), serial) << "expanded twice: " << describe_call(call);
    for (unsigned t = 0; t < kThreads; ++t) {
      EXPECT_EQ(outputs[t][call], serial) << "thread " << t << ": " << describe_call(call);
    }
  }
}

}  // namespace
}  // namespace zorv

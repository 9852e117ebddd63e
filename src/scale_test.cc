// Inputs far deeper and longer than any real type, through the C interface:
// every one gets an answer without overflowing a small stack, and the work
// grows linearly with the number of variants.
#include <gtest/gtest.h>
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <process.h>
#else
#include <pthread.h>
#include <sys/resource.h>
#endif

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

#include "abi.h"
#include "expand.h"
#include "syntax/lexer.h"
#include "syntax/small_types.h"
#include "testing/records.h"
#include "testing/token_dump.h"

namespace zorv {
namespace {

using testing::expand_records;
using testing::record_text;
using testing::Records;
using testing::records_of;
using testing::Result;
using testing::text_of;

constexpr std::size_t kDeep = 100000;

std::string repeated(std::string_view text, std::size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

// A stack far smaller than the nesting: a frame per level, of even a few
// bytes, would overflow it.
constexpr std::size_t kSmallStack = 512 * 1024;

// What a thread of `run_on_small_stack` runs.
struct ThreadBody {
  void (*body)(void*);
  void* argument;
};

#ifdef _WIN32
unsigned __stdcall run_thread_body(void* thread_body) {
  static_cast<ThreadBody*>(thread_body)->body(static_cast<ThreadBody*>(thread_body)->argument);
  return 0;
}
#else
void* run_thread_body(void* thread_body) {
  static_cast<ThreadBody*>(thread_body)->body(static_cast<ThreadBody*>(thread_body)->argument);
  return nullptr;
}
#endif

// Runs `body(argument)` on a thread of its own, whose stack is
// `kSmallStack` bytes, and waits for it; false when no thread starts.
bool run_on_small_stack(void (*body)(void*), void* argument) {
  ThreadBody thread_body{body, argument};
#ifdef _WIN32
  // The size is the stack's reservation, its limit, rather than the memory
  // committed at first.
  const std::uintptr_t thread = _beginthreadex(nullptr, static_cast<unsigned>(kSmallStack), run_thread_body,
                                               &thread_body, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == 0) return false;
  const HANDLE handle = reinterpret_cast<HANDLE>(thread);
  WaitForSingleObject(handle, INFINITE);
  CloseHandle(handle);
#else
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kSmallStack);
  pthread_t thread;
  const int created = pthread_create(&thread, &attributes, run_thread_body, &thread_body);
  pthread_attr_destroy(&attributes);
  if (created != 0) return false;
  pthread_join(thread, nullptr);
#endif
  return true;
}

Result expand_on_small_stack(Derive derive, const Records& records, std::uint32_t options = 0) {
  struct Call {
    Derive derive;
    std::uint32_t options;
    const Records* records;
    const zorv_result* result = nullptr;
  } call{derive, options, &records};
  const bool ran = run_on_small_stack(
      [](void* argument) {
        auto* call = static_cast<Call*>(argument);
        const Records& records = *call->records;
        call->result = zorv_expand(static_cast<std::uint32_t>(call->derive), call->options, records.tokens.data(),
                                   records.tokens.size(), records.text.data(), records.text.size());
      },
      &call);
  if (!ran) {
    ADD_FAILURE() << "cannot start a thread";
    return expand_records(derive, records, options);
  }
  return Result(call.result);
}

// The records of `source` lexed as a derive's input, once `change` has
// changed its tokens. The tokens go with their arena before the records are
// expanded: inputs this large are kept neither in the test arena for the
// rest of the thread's tests nor beside the expansions.
template <typename Change>
Records input_records(std::string_view source, Change change) {
  Arena arena;
  testing::Lexed lexed = testing::lex_in(arena, Text(source.data(), source.size()));
  EXPECT_FALSE(lexed.failed()) << testing::str(lexed.message);
  mark_as_input(lexed.tokens);
  change(lexed.tokens);
  return records_of(lexed.tokens);
}

// Turns the parentheses at the token indices [first, first + count) and
// their partners into the invisible groups of macro fragments.
void make_invisible(TokenStream& tokens, std::size_t first, std::size_t count) {
  Token* const all = testing::mutable_tokens(tokens);
  for (std::size_t i = first; i < first + count; ++i) {
    all[i].delimiter = Delimiter::None;
    all[all[i].partner].delimiter = Delimiter::None;
  }
}

bool is_compile_error(const zorv_result& result) {
  return result.token_count > 5 && record_text(result, 5) == "compile_error";
}

enum class Answer { Expansion, ParseError, Refusal };

struct DeepCase {
  const char* what;
  Derive derive;
  std::string source;
  Answer answer;
  std::string message;        // the parse error's or the refusal's, in part
  std::uint32_t error_start;  // the parse error's first span
  // How many parentheses, from the fifth token on, are invisible groups.
  std::size_t invisible = 0;
  // Whether the innermost parentheses are an invisible group.
  bool innermost_invisible = false;
};

TEST(Scale, InputsNestedAHundredThousandDeepGetAnAnswerOnASmallStack) {
  const std::string parens = repeated("(", kDeep) + "u8" + repeated(")", kDeep);
  const std::string arrays = repeated("[", kDeep) + "u8" + repeated("; 1]", kDeep);
  const std::string angles = repeated("Vec<", kDeep) + "u8" + repeated(">", kDeep);
  const std::string group = repeated("(", kDeep) + repeated(")", kDeep);
  DeepCase cases[] = {
      {"field type in parentheses", Derive::Zero, "struct S(" + parens + ");", Answer::Expansion, "", 0},
      {"field type in parentheses", Derive::Unsigned, "struct S(" + parens + ");", Answer::Expansion, "", 0},
      {"field type in arrays", Derive::ZorvOps, "struct S(" + arrays + ");", Answer::Expansion, "", 0},
      {"field type in generic arguments", Derive::Zero, "struct S(" + angles + ");", Answer::Expansion, "", 0},
      {"field type in invisible groups", Derive::One, "struct S(" + parens + ");", Answer::Expansion, "", 0, kDeep},
      // The empty invisible group is left out of the inner type, so no
      // group around it is the input group it came from.
      {"field type around an empty invisible group", Derive::Zero, "struct S(" + group + ");", Answer::Expansion,
       "", 0, 0, true},
      {"field type in parentheses, then `=`", Derive::One, "struct S { a: " + parens + " = 1 }", Answer::ParseError,
       "expected `,` or `}` after a field type, found `=`", 5 + 2 * kDeep + 1},
      {"unclosed generic arguments", Derive::ToPrimitive, "struct S(" + repeated("Vec<", kDeep) + ");",
       Answer::ParseError, "expected `>` to close the generic arguments", 4},
      {"attribute arguments", Derive::Zero, "#[a" + group + "] struct S(u8);", Answer::Expansion, "", 0},
      {"attribute value", Derive::Signed, "#[doc = " + parens + "] struct S(i8);", Answer::Expansion, "", 0},
      {"zorv_traits value", Derive::ZorvCast,
       "#[zorv_traits = " + repeated("(", kDeep) + "\"x\"" + repeated(")", kDeep) + "] struct S(u8);",
       Answer::Refusal, "#[zorv_traits] attribute value must be a str", 0},
      {"discriminant", Derive::FromPrimitive,
       "enum E { A = " + repeated("(", kDeep) + "0" + repeated(")", kDeep) + ", B }", Answer::Expansion, "", 0},
      {"discriminant", Derive::ToPrimitive, "enum E { A = {" + group + "} }", Answer::Expansion, "", 0},
      {"discriminant, then no variant name", Derive::ToPrimitive, "enum E { A = " + group + ", = }",
       Answer::ParseError, "expected a variant name, found `=`", 5 + 2 * kDeep + 1},
  };
  for (const DeepCase& c : cases) {
    const std::string name = std::string(c.what) + " (" + testing::str(derive_name(c.derive)) + ")";
    const Records records = input_records(c.source, [&c](TokenStream& input) {
      if (c.innermost_invisible) {
        make_invisible(input, 3 + kDeep, 1);
      } else {
        make_invisible(input, 4, c.invisible);
      }
    });
    const Result result = expand_on_small_stack(c.derive, records);
    // The output for the host, with its runs spelled as text, is made as
    // deep and says the same.
    const Result spelled = expand_on_small_stack(c.derive, records, ZORV_SPELL_RUNS);
    ASSERT_EQ(spelled->status, result->status) << name;
    if (result->status == ZORV_TOKENS) {
      EXPECT_EQ(testing::listing(testing::unspelled(*spelled)), testing::listing(testing::unspelled(*result))) << name;
    }
    switch (c.answer) {
      case Answer::Expansion:
        ASSERT_EQ(result->status, ZORV_TOKENS) << name << ": " << text_of(*result);
        EXPECT_FALSE(is_compile_error(*result)) << name;
        EXPECT_GT(result->token_count, 0u) << name;
        break;
      case Answer::ParseError:
        ASSERT_EQ(result->status, ZORV_TOKENS) << name << ": " << text_of(*result);
        ASSERT_TRUE(is_compile_error(*result)) << name;
        EXPECT_EQ(result->tokens[0].span, c.error_start) << name;
        EXPECT_NE(record_text(*result, 8).find(c.message), std::string::npos)
            << name << ": " << record_text(*result, 8);
        break;
      case Answer::Refusal:
        ASSERT_EQ(result->status, ZORV_REFUSED) << name;
        EXPECT_EQ(text_of(*result), c.message) << name;
        break;
    }
  }
}

std::string enum_with_variants(std::size_t count) {
  std::string text = "enum E {";
  for (std::size_t i = 0; i < count; ++i) text += " V" + std::to_string(i) + ",";
  return text + " }";
}

// Processor time in user mode. The kernel's time to fault in the fresh
// pages that the allocator maps for large outputs, but reuses for smaller
// ones, is not the derive's work, and would make the larger input look
// slower per variant on some machines.
double user_seconds() {
#ifdef _WIN32
  FILETIME creation, exit, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user);
  // In units of 100 ns.
  const ULONGLONG ticks = (static_cast<ULONGLONG>(user.dwHighDateTime) << 32) | user.dwLowDateTime;
  return static_cast<double>(ticks) / 1e7;
#else
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) / 1e6;
#endif
}

struct Batch {
  std::size_t records = 0;  // of one expansion
  double seconds = 0;       // of all of them, the least of a few tries
};

Batch expand_batch(Derive derive, std::size_t variants, int expansions) {
  const std::string text = enum_with_variants(variants);
  const Records records = input_records(text, [](TokenStream&) {});
  Batch batch;
  batch.seconds = std::numeric_limits<double>::max();
  for (int attempt = 0; attempt < 2; ++attempt) {
    const double start = user_seconds();
    for (int i = 0; i < expansions; ++i) {
      const Result result = expand_records(derive, records);
      EXPECT_EQ(result->status, ZORV_TOKENS) << variants << " variants: " << text_of(*result);
      batch.records = result->token_count;
    }
    batch.seconds = std::min(batch.seconds, user_seconds() - start);
  }
  return batch;
}

TEST(Scale, AHundredThousandVariantsExpandInLinearWork) {
  for (Derive derive : {Derive::FromPrimitive, Derive::ToPrimitive}) {
    const std::string name = testing::str(derive_name(derive));
    // The output is a fixed frame and the same records for every variant,
    // of the form that enums of these lengths take: a long enum's
    // `from_i64` is not the short one's chain, so the frame and the records
    // per variant come from an enum of a twentieth of the variants.
    const std::size_t base_variants = kDeep / 20;
    const std::size_t base = expand_batch(derive, base_variants, 1).records;
    const std::size_t per_variant = expand_batch(derive, base_variants + 1, 1).records - base;
    ASSERT_GT(per_variant, 0u) << name;
    // Ten expansions of a tenth of the variants do the same work as one of
    // them all when the work is linear, and a tenth of it when quadratic.
    const Batch small = expand_batch(derive, kDeep / 10, 10);
    const Batch large = expand_batch(derive, kDeep, 1);
    EXPECT_EQ(small.records, base + (kDeep / 10 - base_variants) * per_variant) << name;
    EXPECT_EQ(large.records, base + (kDeep - base_variants) * per_variant) << name;
    // Three times leaves room for caches and noise.
    EXPECT_LE(large.seconds, 3 * small.seconds) << name << ": " << small.seconds << "s and " << large.seconds << "s";
  }
}

}  // namespace
}  // namespace zorv

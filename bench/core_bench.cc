// Benchmarks of the core, through the C interface as the bridge calls it:
// the input records are made once, and each iteration is one `zorv_expand`
// with runs spelled as text, and its `zorv_free`. The parser also runs
// alone, on a decoded stream.
//
// Counters: `records` is the number of output records of one expansion, and
// `records/s` how many of them the core makes per second; a record is one
// output token, one copy record that stands for a whole input tree, or one
// text record that spells a run of trees.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "abi.h"
#include "expand.h"
#include "syntax/lexer.h"
#include "syntax/parser.h"
#include "testing/records.h"

namespace zorv {
namespace {

constexpr std::string_view kMeters = "struct Meters(f64);";
constexpr std::string_view kColor = "enum Color { Red, Blue, Green = 42 }";
constexpr std::string_view kLongInner = "struct Wide(core::num::Wrapping<some::deep::Path<u64>>);";

// Lexes `rust_text` as a derive's input, in `arena`: every token's span is
// its index. The texts here are constants that lex; a failure leaves no
// tokens, and the benchmark then fails.
TokenStream input_of(Arena& arena, std::string_view rust_text) {
  Context lexing(arena);
  LexedSource lexed = lex(lexing, Text(rust_text.data(), rust_text.size()));
  mark_as_input(lexed.tokens);
  return std::move(lexed.tokens);
}

std::string enum_with_variants(std::int64_t count) {
  std::string text = "#[repr(u32)] pub enum Many {";
  for (std::int64_t i = 0; i < count; ++i) text += " V" + std::to_string(i) + ",";
  return text + " }";
}

// A struct with the parts a parser walks and a derive never reads: generic
// parameters with bounds and defaults, a where-clause, attributes and
// visibilities on every field, and types with nested generic arguments.
std::string large_generic_struct() {
  std::string text =
      "#[doc = \"A large generic struct.\"] #[repr(C)] pub(crate) struct Large<'a, 'b: 'a, "
      "T: Clone + Default + 'a, U: ?Sized = str, const N: usize = 4> where T: core::fmt::Debug, "
      "for<'c> &'c U: IntoIterator {";
  for (int i = 0; i < 64; ++i) {
    const std::string n = std::to_string(i);
    text += " #[allow(dead_code)] pub(in crate::some) field_" + n +
            ": core::option::Option<&'a std::collections::HashMap<T, [u8; N]>>,";
    text += " #[doc = \"field " + n + "\"] pub another_" + n + ": (Vec<Box<dyn Fn(&'b U) -> T + 'a>>, [T; N]),";
  }
  return text + " }";
}

void expand_each_iteration(benchmark::State& state, Derive derive, TokenSlice input) {
  const testing::Records records = testing::records_of(input);
  std::size_t output_records = 0;
  for (auto _ : state) {
    const testing::Result result = testing::expand_records(derive, records, ZORV_SPELL_RUNS);
    if (result->status != ZORV_TOKENS) {
      state.SkipWithError(testing::text_of(*result).c_str());
      return;
    }
    output_records = result->token_count;
    benchmark::DoNotOptimize(result->tokens);
  }
  state.counters["records"] = static_cast<double>(output_records);
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(output_records), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Expand(benchmark::State& state, Derive derive, std::string_view rust_text) {
  Arena arena;
  expand_each_iteration(state, derive, input_of(arena, rust_text));
}

void BM_ExpandManyVariants(benchmark::State& state, Derive derive) {
  const std::string text = enum_with_variants(state.range(0));
  Arena arena;
  expand_each_iteration(state, derive, input_of(arena, text));
  state.SetComplexityN(state.range(0));
}

// Each iteration parses in an arena of its own, as each derive call does.
void BM_ParseLargeGenericStruct(benchmark::State& state) {
  const std::string text = large_generic_struct();
  Arena input_arena;
  const TokenStream input = input_of(input_arena, text);
  for (auto _ : state) {
    Arena arena;
    Context context(arena);
    auto parsed = parse_type_definition(context, input);
    if (context.failed()) {
      state.SkipWithError("the large struct does not parse");
      return;
    }
    benchmark::DoNotOptimize(parsed);
  }
  state.counters["input tokens"] = static_cast<double>(input.size());
  state.counters["tokens/s"] =
      benchmark::Counter(static_cast<double>(input.size()), benchmark::Counter::kIsIterationInvariantRate);
}

// `Unsigned` reads nothing but the name and the attributes, so on the large
// struct it measures the way in and out of the core around the parser.
void BM_UnsignedLargeGenericStruct(benchmark::State& state) {
  const std::string text = large_generic_struct();
  Arena arena;
  expand_each_iteration(state, Derive::Unsigned, input_of(arena, text));
}

BENCHMARK_CAPTURE(BM_Expand, FromPrimitive/Meters, Derive::FromPrimitive, kMeters);
BENCHMARK_CAPTURE(BM_Expand, ToPrimitive/Meters, Derive::ToPrimitive, kMeters);
BENCHMARK_CAPTURE(BM_Expand, FromPrimitive/Color, Derive::FromPrimitive, kColor);
BENCHMARK_CAPTURE(BM_Expand, ToPrimitive/Color, Derive::ToPrimitive, kColor);
BENCHMARK_CAPTURE(BM_Expand, ZorvOps/Meters, Derive::ZorvOps, kMeters);
BENCHMARK_CAPTURE(BM_Expand, ZorvCast/Meters, Derive::ZorvCast, kMeters);
BENCHMARK_CAPTURE(BM_Expand, Zero/Meters, Derive::Zero, kMeters);
BENCHMARK_CAPTURE(BM_Expand, One/Meters, Derive::One, kMeters);
BENCHMARK_CAPTURE(BM_Expand, Zorv/Meters, Derive::Zorv, kMeters);
BENCHMARK_CAPTURE(BM_Expand, Float/Meters, Derive::Float, kMeters);
BENCHMARK_CAPTURE(BM_Expand, Signed/Meters, Derive::Signed, kMeters);
BENCHMARK_CAPTURE(BM_Expand, Unsigned/Meters, Derive::Unsigned, kMeters);
BENCHMARK_CAPTURE(BM_Expand, Unsigned/Color, Derive::Unsigned, kColor);
BENCHMARK_CAPTURE(BM_Expand, Float/LongInner, Derive::Float, kLongInner);
// 16 variants is the enum of the compile-time benchmark; the range shows
// the time linear in the number of variants.
BENCHMARK_CAPTURE(BM_ExpandManyVariants, FromPrimitive, Derive::FromPrimitive)
    ->Arg(16)
    ->RangeMultiplier(10)
    ->Range(10, 10000)
    ->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(BM_ExpandManyVariants, ToPrimitive, Derive::ToPrimitive)
    ->Arg(16)
    ->RangeMultiplier(10)
    ->Range(10, 10000)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_ParseLargeGenericStruct);
BENCHMARK(BM_UnsignedLargeGenericStruct);

}  // namespace
}  // namespace zorv

BENCHMARK_MAIN();

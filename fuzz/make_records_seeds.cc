// Turns the text fuzzer's seeds into seeds of the records fuzzer: each file
// of Rust text that lexes becomes the repaired-mode bytes of its tokens.
//
//   make_records_seeds TEXT_SEED_DIR OUTPUT_DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "record_bytes.h"
#include "syntax/lexer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s TEXT_SEED_DIR OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path output(argv[2]);
  fs::create_directories(output);
  int written = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(argv[1])) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    zorv::Arena arena;
    zorv::Context lexing(arena);
    const zorv::LexedSource lexed = zorv::lex(lexing, zorv::Text(source.data(), source.size()));
    if (lexing.failed()) continue;
    std::ofstream out(output / entry.path().filename(), std::ios::binary | std::ios::trunc);
    out << zorv::fuzz::encode_fuzz_bytes(lexed.tokens);
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", (output / entry.path().filename()).c_str());
      return 1;
    }
    ++written;
  }
  if (written == 0) {
    std::fprintf(stderr, "no seed of %s lexes\n", argv[1]);
    return 1;
  }
  return 0;
}

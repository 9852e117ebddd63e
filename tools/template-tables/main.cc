// Writes src/syntax/template_tables.h, the tables of the core's templates:
// reads each source given, finds every `ZORV_TEMPLATE(name, "...")` (an
// ordinary literal without escapes, or a raw one), lexes the text with the
// templates' lexer and writes its records as a string literal.
//
//   zorv-template-tables OUTPUT SOURCE...          writes OUTPUT
//   zorv-template-tables --check OUTPUT SOURCE...  fails when OUTPUT differs
//
// A text with a fault, a name used twice or a call it cannot read is
// refused with the file and line, and nothing is written.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "syntax/template_lexer.h"

namespace {

constexpr const char kMacro[] = "ZORV_TEMPLATE(";

struct Found {
  std::string name;
  std::string text;
  std::string where;  // file:line of the call
};

const char* fault_name(zorv::TemplateFault fault) {
  switch (fault) {
    case zorv::TemplateFault::None: return "none";
    case zorv::TemplateFault::Character: return "a character no template takes";
    case zorv::TemplateFault::CharacterLiteral: return "a character literal";
    case zorv::TemplateFault::Prefixed: return "a word right before a quote or a `#`";
    case zorv::TemplateFault::NoDecimalInteger: return "a number with a suffix or in another base";
    case zorv::TemplateFault::Float: return "a float";
    case zorv::TemplateFault::Comment: return "a comment";
    case zorv::TemplateFault::ShebangLine: return "a shebang line";
    case zorv::TemplateFault::UnexpectedClose: return "a closing delimiter that closes no group";
    case zorv::TemplateFault::MismatchedClose: return "a closing delimiter of another group";
    case zorv::TemplateFault::Unclosed: return "a group open at the end";
    case zorv::TemplateFault::TooDeep: return "groups nested deeper than an instantiation holds";
    case zorv::TemplateFault::NamelessDollar: return "a `$` that names no placeholder";
    case zorv::TemplateFault::TooManyNames: return "more placeholders than an instantiation holds";
  }
  return "an unknown fault";
}

bool is_word(char c) { return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

std::size_t line_of(const std::string& source, std::size_t at) {
  return 1 + static_cast<std::size_t>(std::count(source.begin(), source.begin() + static_cast<long>(at), '\n'));
}

bool fail(const std::string& path, const std::string& source, std::size_t at, const std::string& what) {
  std::cerr << path << ":" << line_of(source, at) << ": " << what << "\n";
  return false;
}

// The calls of `path`, but those in a `//` comment and the macro's
// definition; false after a refusal.
bool find(const std::string& path, std::vector<Found>& found) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << path << ": cannot read\n";
    return false;
  }
  std::stringstream read;
  read << in.rdbuf();
  const std::string source = read.str();
  for (std::size_t at = source.find(kMacro); at != std::string::npos; at = source.find(kMacro, at + 1)) {
    const std::size_t line_start = source.rfind('\n', at) + 1;
    const std::string before = source.substr(line_start, at - line_start);
    if (before.find("//") != std::string::npos || before.find("#define") != std::string::npos) continue;
    if (at > 0 && is_word(source[at - 1])) continue;
    std::size_t i = at + sizeof(kMacro) - 1;
    const std::size_t name_start = i;
    while (i < source.size() && is_word(source[i])) ++i;
    const std::string name = source.substr(name_start, i - name_start);
    while (i < source.size() && (source[i] == ' ' || source[i] == '\n')) ++i;
    if (name.empty() || i == source.size() || source[i] != ',') {
      return fail(path, source, at, "a template without a name: ZORV_TEMPLATE(name, \"text\")");
    }
    ++i;
    while (i < source.size() && (source[i] == ' ' || source[i] == '\n')) ++i;
    std::string text;
    std::size_t text_start = 0;
    if (source.compare(i, 2, "R\"") == 0) {
      const std::size_t open = source.find('(', i);
      if (open == std::string::npos) return fail(path, source, i, "a raw literal without its `(`");
      const std::string close = ")" + source.substr(i + 2, open - i - 2) + "\"";
      const std::size_t end = source.find(close, open);
      if (end == std::string::npos) return fail(path, source, i, "a raw literal that does not end");
      text_start = open + 1;
      text = source.substr(text_start, end - text_start);
      i = end + close.size();
    } else if (i < source.size() && source[i] == '"') {
      const std::size_t end = source.find_first_of("\"\\\n", i + 1);
      if (end == std::string::npos || source[end] != '"') {
        return fail(path, source, i, "a literal with an escape or a line break: write it as a raw literal");
      }
      text_start = i + 1;
      text = source.substr(text_start, end - text_start);
      i = end + 1;
    } else {
      return fail(path, source, i, "a template whose text is no string literal");
    }
    while (i < source.size() && (source[i] == ' ' || source[i] == '\n')) ++i;
    if (i == source.size() || source[i] != ')') {
      return fail(path, source, i, "a template whose text is more than one string literal");
    }
    const zorv::TemplateLexing lexing = zorv::lex_template(zorv::Text(text.data(), text.size()));
    if (lexing.fault != zorv::TemplateFault::None) {
      return fail(path, source, text_start + lexing.fault_at,
                  std::string("the template `") + name + "` does not lex: " + fault_name(lexing.fault));
    }
    if (text.size() > 0xffff) return fail(path, source, at, "a text longer than a table holds");
    std::vector<zorv::Token> tokens(lexing.tokens + 1);
    std::vector<zorv::TemplateSlot> slots(lexing.slots + 1);
    std::vector<std::uint32_t> delimiters(lexing.delimiters + 1);
    zorv::lex_template(zorv::Text(text.data(), text.size()), tokens.data(), slots.data(), delimiters.data());
    for (const zorv::Token& token : tokens) {
      if (token.text.size() > 0xff) {
        return fail(path, source, text_start + static_cast<std::size_t>(token.text.data() - text.data()),
                    "a token longer than a table holds");
      }
    }
    found.push_back({name, text, path + ":" + std::to_string(line_of(source, at))});
  }
  return true;
}

// The records of `text`, as the body of a string literal.
std::string records_of(const std::string& text) {
  const zorv::Text rust_text(text.data(), text.size());
  const zorv::TemplateLexing counted = zorv::lex_template(rust_text);
  std::vector<zorv::Token> tokens(counted.tokens + 1);
  std::vector<zorv::TemplateSlot> slots(counted.slots + 1);
  std::vector<std::uint32_t> delimiters(counted.delimiters + 1);
  const zorv::TemplateLexing lexing = zorv::lex_template(rust_text, tokens.data(), slots.data(), delimiters.data());
  std::vector<unsigned char> records(zorv::template_records_size(lexing));
  zorv::encode_template(rust_text, lexing, tokens.data(), slots.data(), records.data());
  std::string out;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i % 32 == 0) out += i == 0 ? "\"" : "\"\n    \"";
    char octal[5];
    std::snprintf(octal, sizeof(octal), "\\%03o", records[i]);
    out += octal;
  }
  return out + "\"";
}

std::string tables_of(const std::vector<Found>& found) {
  std::string out =
      "// The tables of the core's templates: generated by tools/template-tables from\n"
      "// every ZORV_TEMPLATE of the core's sources, do not edit. Regenerate with\n"
      "//     cmake --build <build> --target template_tables\n"
      "//\n"
      "// Each table's records are a string literal, which a compiler reads as it\n"
      "// lexes it; its last element is the literal's terminating zero.\n"
      "#pragma once\n\n#include \"syntax/template.h\"\n\nnamespace zorv::template_tables {\n";
  for (const Found& one : found) {
    const zorv::TemplateLexing lexing = zorv::lex_template(zorv::Text(one.text.data(), one.text.size()));
    // The file without its line, so that the tables change only with the texts.
    const std::string file = one.where.substr(0, one.where.rfind(':'));
    const std::size_t src = file.rfind("src/");
    out += "\n// " + file.substr(src == std::string::npos ? 0 : src) + "\ninline constexpr TemplateTable " + one.name +
           " = {\n    " + records_of(one.text) + ",\n    " + std::to_string(lexing.tokens) + ", " +
           std::to_string(lexing.slots) + ", " + std::to_string(one.text.size() + 1) + "};\n";
  }
  return out + "\n}  // namespace zorv::template_tables\n";
}

}  // namespace

int main(int argc, char** argv) {
  int arg = 1;
  const bool check = arg < argc && std::string(argv[arg]) == "--check";
  if (check) ++arg;
  if (arg >= argc) {
    std::cerr << "usage: zorv-template-tables [--check] OUTPUT SOURCE...\n";
    return 2;
  }
  const std::string output = argv[arg++];
  std::vector<std::string> sources(argv + arg, argv + argc);
  std::sort(sources.begin(), sources.end());
  std::vector<Found> found;
  for (const std::string& source : sources) {
    if (!find(source, found)) return 1;
  }
  std::map<std::string, std::string> names;
  for (const Found& one : found) {
    const auto known = names.emplace(one.name, one.where);
    if (!known.second) {
      std::cerr << one.where << ": the template name `" << one.name << "` is taken, at " << known.first->second
                << "\n";
      return 1;
    }
  }
  const std::string tables = tables_of(found);
  if (check) {
    std::ifstream in(output, std::ios::binary);
    std::stringstream committed;
    committed << in.rdbuf();
    if (!in || committed.str() != tables) {
      std::cerr << output << " is stale: regenerate it (cmake --build <build> --target template_tables)\n";
      return 1;
    }
    return 0;
  }
  std::ofstream out(output, std::ios::binary);
  out << tables;
  return out ? 0 : 1;
}

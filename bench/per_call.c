/* The driver of bench/per_call.sh: runs one derive of the core on one input
 * a given number of times, as the bridge calls it (zorv_expand with
 * ZORV_SPELL_RUNS, then zorv_free), for callgrind to count.
 *
 *   per_call DERIVE FILE CALLS
 *
 * It is C and includes nothing of the core but abi.h, so that it measures
 * any version of the core behind the same interface. The input records are
 * made once, before the calls, by a small lexer of its own: identifiers,
 * punctuation with its spacing (joint when another punct follows at once),
 * numbers, string and character literals, lifetimes and groups, which is
 * what the inputs of per_call.sh hold. Like the bridge's, the records' text
 * is the tokens' texts one after the other. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "abi.h"

struct input {
  zorv_token* tokens;
  size_t count;
  size_t capacity;
  char* text;
  size_t text_length;
};

static void* grown(void* block, size_t size) {
  block = realloc(block, size);
  if (!block) {
    fprintf(stderr, "per_call: out of memory\n");
    exit(1);
  }
  return block;
}

static void fail(const char* what, const char* detail) {
  fprintf(stderr, "per_call: %s%s\n", what, detail);
  exit(1);
}

/* Appends a record whose text is the `length` bytes at `source`. The text
 * buffer never holds more than the source, which sizes it. */
static void push(struct input* input, uint8_t kind, uint8_t detail, const char* source, size_t length) {
  if (input->count == input->capacity) {
    input->capacity = input->capacity ? 2 * input->capacity : 256;
    input->tokens = grown(input->tokens, input->capacity * sizeof *input->tokens);
  }
  zorv_token* token = &input->tokens[input->count++];
  memset(token, 0, sizeof *token);
  token->kind = kind;
  token->detail = detail;
  token->text_offset = (uint32_t)input->text_length;
  token->text_length = (uint32_t)length;
  memcpy(input->text + input->text_length, source, length);
  input->text_length += length;
}

static int is_ident_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
static int is_ident_char(char c) { return is_ident_start(c) || (c >= '0' && c <= '9'); }
static int is_punct(char c) { return c != '\0' && strchr("=<>!~+-*/%^&|@.,;:#$?'", c) != NULL; }

/* The end of the quoted literal that starts with `quote` at `at`. */
static size_t end_of_quoted(const char* text, size_t at, char quote) {
  for (++at; text[at] != quote; ++at) {
    if (text[at] == '\0') fail("unterminated literal", "");
    if (text[at] == '\\' && text[at + 1] != '\0') ++at;
  }
  return at + 1;
}

/* Lexes `text` into records, as the bridge flattens a token stream: a group
 * is an open record, its contents and a close record, both with empty
 * texts. */
static struct input lex(const char* text, size_t length) {
  struct input input = {NULL, 0, 0, grown(NULL, length + 1), 0};
  uint8_t open_groups[256];
  size_t depth = 0;
  size_t at = 0;
  while (at < length) {
    const char c = text[at];
    const size_t start = at;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++at;
    } else if (c == '/' && text[at + 1] == '/') {
      while (at < length && text[at] != '\n') ++at;
    } else if (c == '(' || c == '[' || c == '{') {
      if (depth == sizeof open_groups) fail("groups nested too deep", "");
      open_groups[depth] = c == '(' ? ZORV_PARENTHESIS : c == '[' ? ZORV_BRACKET : ZORV_BRACE;
      push(&input, ZORV_OPEN, open_groups[depth++], text, 0);
      ++at;
    } else if (c == ')' || c == ']' || c == '}') {
      const uint8_t delimiter = c == ')' ? ZORV_PARENTHESIS : c == ']' ? ZORV_BRACKET : ZORV_BRACE;
      if (depth == 0 || open_groups[depth - 1] != delimiter) fail("unbalanced delimiter ", &text[at]);
      push(&input, ZORV_CLOSE, open_groups[--depth], text, 0);
      ++at;
    } else if (c == '"') {
      at = end_of_quoted(text, at, '"');
      push(&input, ZORV_LITERAL, 0, text + start, at - start);
    } else if (c == '\'' && is_ident_start(text[at + 1]) && text[at + 2] != '\'') {
      push(&input, ZORV_PUNCT, ZORV_JOINT, text + at++, 1); /* a lifetime's quote, then its name */
    } else if (c == '\'') {
      at = end_of_quoted(text, at, '\'');
      push(&input, ZORV_LITERAL, 0, text + start, at - start);
    } else if (c >= '0' && c <= '9') {
      while (is_ident_char(text[at]) || (text[at] == '.' && text[at + 1] >= '0' && text[at + 1] <= '9')) ++at;
      push(&input, ZORV_LITERAL, 0, text + start, at - start);
    } else if (is_ident_start(c)) {
      if (c == 'r' && text[at + 1] == '#' && is_ident_start(text[at + 2])) at += 2;
      while (is_ident_char(text[at])) ++at;
      push(&input, ZORV_IDENT, 0, text + start, at - start);
    } else if (is_punct(c)) {
      ++at;
      push(&input, ZORV_PUNCT, is_punct(text[at]) ? ZORV_JOINT : ZORV_ALONE, text + start, 1);
    } else {
      fail("cannot lex the input at ", &text[at]);
    }
  }
  if (depth != 0) fail("unclosed group", "");
  return input;
}

static char* read_file(const char* path, size_t* length) {
  FILE* file = fopen(path, "rb");
  if (!file) fail("cannot open ", path);
  size_t capacity = 4096;
  char* text = grown(NULL, capacity + 1);
  *length = 0;
  size_t read;
  while ((read = fread(text + *length, 1, capacity - *length, file)) > 0) {
    *length += read;
    if (*length == capacity) text = grown(text, (capacity *= 2) + 1);
  }
  fclose(file);
  text[*length] = '\0';
  return text;
}

static uint32_t derive_named(const char* name) {
  for (uint32_t derive = 0; derive < zorv_derive_count(); ++derive) {
    const zorv_derive row = zorv_derive_at(derive);
    if (row.name_length == strlen(name) && memcmp(row.name, name, row.name_length) == 0) return derive;
  }
  fail("no derive is named ", name);
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: per_call DERIVE FILE CALLS\n");
    return 2;
  }
  const uint32_t derive = derive_named(argv[1]);
  size_t length;
  char* text = read_file(argv[2], &length);
  const struct input input = lex(text, length);
  const long calls = strtol(argv[3], NULL, 10);

  /* One call to check the result and report its size; it runs in every
   * count alike, so the difference of two counts leaves it out. */
  const zorv_result* result =
      zorv_expand(derive, ZORV_SPELL_RUNS, input.tokens, input.count, input.text, input.text_length);
  if (result->status != ZORV_TOKENS) {
    fprintf(stderr, "per_call: %s gives status %u: %.*s\n", argv[1], (unsigned)result->status, (int)result->text_length,
            result->text);
    return 1;
  }
  printf("%s: %zu input records, %zu output records\n", argv[1], input.count, result->token_count);
  zorv_free(result);

  for (long call = 0; call < calls; ++call) {
    zorv_free(zorv_expand(derive, ZORV_SPELL_RUNS, input.tokens, input.count, input.text, input.text_length));
  }
  free(input.tokens);
  free(input.text);
  free(text);
  return 0;
}

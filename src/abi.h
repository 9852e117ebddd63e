/* The C interface between the core and the Rust bridge.
 *
 * A token stream crosses it flat: an array of records and one buffer with
 * their texts. A group is an OPEN record, its contents and a CLOSE record.
 * In the output, a record's span is ZORV_CALL_SITE or the index of the input
 * record whose span it takes, and a COPY record stands for the input token
 * tree at `span` itself (a whole group, when that record is an OPEN), which
 * the bridge reuses as it is. With ZORV_SPELL_RUNS, a TEXT record stands
 * for a run of call-site trees, which its text spells as Rust source for the
 * host to lex in one go (see `text_runs.h`).
 *
 * Nothing unwinds across this interface: every failure comes back as a
 * status with a message. */
#ifndef ZORV_ABI_H
#define ZORV_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { ZORV_IDENT = 0, ZORV_PUNCT = 1, ZORV_LITERAL = 2, ZORV_OPEN = 3, ZORV_CLOSE = 4, ZORV_COPY = 5, ZORV_TEXT = 6 };
enum { ZORV_PARENTHESIS = 0, ZORV_BRACE = 1, ZORV_BRACKET = 2, ZORV_NO_DELIMITER = 3 };
enum { ZORV_ALONE = 0, ZORV_JOINT = 1 };
#define ZORV_CALL_SITE 0xFFFFFFFFu

typedef struct zorv_token {
  uint8_t kind;
  uint8_t detail; /* PUNCT: ZORV_ALONE or ZORV_JOINT; OPEN and CLOSE: the delimiter */
  uint16_t reserved;
  uint32_t span; /* output only */
  uint32_t text_offset;
  uint32_t text_length;
} zorv_token;

enum {
  ZORV_TOKENS = 0,            /* `tokens` is the output; it may be compile_error! invocations */
  ZORV_REFUSED = 1,           /* the derive refuses the type; `text` is the panic message */
  ZORV_MALFORMED_INPUT = 2,   /* the records do not form a token stream; `text` says why */
  ZORV_INTERNAL_FAILURE = 3,  /* the core failed: it ran out of memory or met a fault of its own, such as a
                                 faulty template; `text` says how */
};

typedef struct zorv_result {
  uint32_t status;
  const zorv_token* tokens;
  size_t token_count;
  const char* text;
  size_t text_length;
  void* owner; /* private to the core */
} zorv_result;

/* Options of zorv_expand. */
enum {
  ZORV_SPELL_RUNS = 1, /* runs of call-site trees come back as TEXT records */
};

/* Expands derive number `derive` (in the order of the derive table) on the
 * input records. Never returns null; release the result with zorv_free. */
const zorv_result* zorv_expand(uint32_t derive, uint32_t options, const zorv_token* tokens, size_t token_count,
                               const char* text, size_t text_length);

void zorv_free(const zorv_result* result);

/* A row of the derive table: the name that #[derive(...)] takes, and the
 * helper attributes that the derive declares for the host to accept on the
 * type, as attributes(...) lists them (", " between two; empty for none).
 * The texts are static and not NUL-terminated. */
typedef struct zorv_derive {
  const char* name;
  size_t name_length;
  const char* helper_attributes;
  size_t helper_attributes_length;
} zorv_derive;

/* The number of derives: the derive numbers run from 0 to one less. */
uint32_t zorv_derive_count(void);

/* The row of derive number `derive`; both texts are empty for a number that
 * no derive has. */
zorv_derive zorv_derive_at(uint32_t derive);

/* A constant of this interface as the core was compiled with it. */
typedef struct zorv_constant {
  const char* name; /* NUL-terminated */
  uint64_t value;
} zorv_constant;

/* Every constant of this interface, for a bridge written in another language
 * to check its own copies against: each enumerator of this file and
 * ZORV_CALL_SITE by its name, and the layout of each struct as
 * "sizeof(zorv_token)", "alignof(zorv_token)", "offsetof(zorv_token, span)"
 * and so on for every field. Sets `*count`, unless `count` is null, to
 * their number; they are static. */
const zorv_constant* zorv_constants(size_t* count);

#ifdef __cplusplus
}
#endif

#endif

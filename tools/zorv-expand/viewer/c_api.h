/* The C interface of the zorv-expand tool, for the Rust programs that cargo
 * builds: they run the tool and provide, through callbacks, the reading of
 * files, the running of rustfmt and other programs, and the terminal.
 *
 * Nothing unwinds across this interface. */
#ifndef ZORV_VIEWER_C_API_H
#define ZORV_VIEWER_C_API_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct zorv_text {
  const char* data;
  size_t length;
} zorv_text;

/* Values of `read`: the file was read, or why not. */
enum {
  ZORV_READ_OK = 0,
  ZORV_READ_NOT_FOUND = 1,
  ZORV_READ_IS_DIRECTORY = 2,
  ZORV_READ_PERMISSION_DENIED = 3,
  ZORV_READ_FAILED = 4, /* `*text` says why */
};

/* Values of `rustfmt`. */
enum {
  ZORV_RUSTFMT_FORMATTED = 0,
  ZORV_RUSTFMT_MISSING = 1, /* rustfmt is not installed */
  ZORV_RUSTFMT_FAILED = 2,  /* `*text` is its message */
};

/* Values of `run`. */
enum {
  ZORV_RUN_SUCCEEDED = 0,
  ZORV_RUN_FAILED = 1,  /* it exited with another status than 0; `*text` is its standard error */
  ZORV_RUN_MISSING = 2, /* the program is not installed */
};

/* The streams of `is_terminal`. */
enum {
  ZORV_STREAM_INPUT = 0,
  ZORV_STREAM_ERROR = 1,
};

/* The programs of zorv_viewer_run. */
enum {
  ZORV_PROGRAM_VIEWER = 0,
  ZORV_PROGRAM_CARGO_SUBCOMMAND = 1, /* `cargo zorv-expand`, which views a crate */
};

/* The callbacks store into `*text` bytes that stay valid until the next
 * callback or the end of zorv_viewer_run, whichever comes first. */
typedef struct zorv_viewer_host {
  void* context;
  /* The file at `path`, or standard input for "-". */
  uint32_t (*read)(void* context, zorv_text path, zorv_text* text);
  /* `code` run through `rustfmt --edition 2021 --emit stdout`. */
  uint32_t (*rustfmt)(void* context, zorv_text code, zorv_text* text);
  /* The program `command[0]` run with the arguments after it and an empty
   * standard input; `*text` is its standard output. */
  uint32_t (*run)(void* context, const zorv_text* command, size_t count, zorv_text* text);
  /* 1 when the stream is a terminal, else 0. */
  uint32_t (*is_terminal)(void* context, uint32_t stream);
  /* Writes `text` to standard error at once. */
  void (*tell)(void* context, zorv_text text);
} zorv_viewer_host;

typedef struct zorv_viewer_outcome {
  int32_t status; /* the exit status */
  zorv_text out;  /* for standard output */
  zorv_text err;  /* for standard error */
  void* owner;    /* private to the tool */
} zorv_viewer_outcome;

/* Runs the tool as `program` on `arguments`, the program's name left out
 * (for the cargo subcommand, the subcommand's name too). Never returns
 * null; release the outcome with zorv_viewer_free. */
const zorv_viewer_outcome* zorv_viewer_run(const zorv_text* arguments, size_t argument_count,
                                           const zorv_viewer_host* host, uint32_t program);

void zorv_viewer_free(const zorv_viewer_outcome* outcome);

#ifdef __cplusplus
}
#endif

#endif

/* The C interface of the zorv-expand tool, for the Rust program that cargo
 * builds: it runs the tool and provides, through callbacks, the reading of
 * files and the running of rustfmt.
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

/* The callbacks store into `*text` bytes that stay valid until the next
 * callback or the end of zorv_viewer_run, whichever comes first. */
typedef struct zorv_viewer_host {
  void* context;
  /* The file at `path`, or standard input for "-". */
  uint32_t (*read)(void* context, zorv_text path, zorv_text* text);
  /* `code` run through `rustfmt --edition 2021 --emit stdout`. */
  uint32_t (*rustfmt)(void* context, zorv_text code, zorv_text* text);
} zorv_viewer_host;

typedef struct zorv_viewer_outcome {
  int32_t status; /* the exit status */
  zorv_text out;  /* for standard output */
  zorv_text err;  /* for standard error */
  void* owner;    /* private to the tool */
} zorv_viewer_outcome;

/* Runs the tool on `arguments`, the program's name left out. Never returns
 * null; release the outcome with zorv_viewer_free. */
const zorv_viewer_outcome* zorv_viewer_run(const zorv_text* arguments, size_t argument_count,
                                           const zorv_viewer_host* host);

void zorv_viewer_free(const zorv_viewer_outcome* outcome);

#ifdef __cplusplus
}
#endif

#endif

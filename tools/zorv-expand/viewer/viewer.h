// The zorv-expand tool: what it makes of its command line and its input.
//
// Everything the tool decides is here, so that the program cargo builds and
// the one CMake builds behave alike; they only differ in the `Host` they
// give it, which reads files and runs rustfmt.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zorv::viewer {

enum class ReadStatus : std::uint32_t { Read, NotFound, IsDirectory, PermissionDenied, Failed };

struct ReadResult {
  ReadStatus status = ReadStatus::Read;
  /// The bytes read; for `Failed`, what went wrong.
  std::string text;
};

enum class RustfmtStatus : std::uint32_t { Formatted, Missing, Failed };

struct RustfmtResult {
  RustfmtStatus status = RustfmtStatus::Missing;
  /// The formatted code; for `Failed`, rustfmt's message.
  std::string text;
};

enum class ProgramStatus : std::uint32_t { Succeeded, Failed, Missing };

struct ProgramResult {
  /// `Failed` when the program exits with a status other than 0, or cannot
  /// be started although it exists; `Missing` when it is not installed.
  ProgramStatus status = ProgramStatus::Missing;
  /// Its standard output; for `Failed`, its standard error or why it did
  /// not start.
  std::string text;
};

enum class Stream : std::uint32_t { Input, Error };

/// What the tool takes from the program around it.
class Host {
 public:
  virtual ~Host() = default;
  /// The contents of the file at `path`, or of standard input for `-`.
  virtual ReadResult read(std::string_view path) = 0;
  /// `code` run through `rustfmt --edition 2021 --emit stdout`.
  virtual RustfmtResult rustfmt(std::string_view code) = 0;
  /// Runs `command`, a program and its arguments, with nothing on its
  /// standard input, and waits for it.
  virtual ProgramResult run_program(const std::vector<std::string>& command) = 0;
  virtual bool is_terminal(Stream stream) = 0;
  /// Writes `text` to standard error at once rather than with the outcome:
  /// what a user at a terminal must see while the tool waits or works.
  virtual void tell(std::string_view text) = 0;
};

/// The programs the tool is: `zorv-expand`, or `cargo-zorv-expand`, which
/// cargo runs for `cargo zorv-expand` and which always views a crate.
enum class Program : std::uint32_t { Viewer, CargoSubcommand };

/// Exit statuses.
constexpr int kSucceeded = 0;
constexpr int kRefused = 1;   // a derive refused a type, or a type did not parse
constexpr int kUnusable = 2;  // a usage error, or input that cannot be read or lexed

struct Outcome {
  int status = kSucceeded;
  std::string out;  // for standard output
  std::string err;  // for standard error
};

/// Runs the tool on its arguments, the program's name left out; for the
/// cargo subcommand, the subcommand's name left out too.
Outcome run(const std::vector<std::string_view>& arguments, Host& host, Program program = Program::Viewer);

}  // namespace zorv::viewer

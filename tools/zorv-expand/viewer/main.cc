// The zorv-expand program of the CMake build.
//
// It reads files with the standard library, and runs the programs that
// print what it needs (`rustc --print cfg`, `cargo metadata`) through the
// system's shell (the POSIX shell, or cmd.exe on Windows), which is as far
// as this build goes beyond the standard library. Running rustfmt takes
// writing to a process and reading from it at once, which that cannot do,
// so this build always lays the code out itself; the programs that cargo
// builds run rustfmt when it is installed.
#include <stdio.h>
#include <stdlib.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "viewer.h"

namespace {

using zorv::viewer::ProgramResult;
using zorv::viewer::ProgramStatus;
using zorv::viewer::ReadResult;
using zorv::viewer::ReadStatus;
using zorv::viewer::RustfmtResult;
using zorv::viewer::RustfmtStatus;
using zorv::viewer::Stream;

// `zorv-expand-XXXXXX` in the temporary folder, or an empty path.
std::string temporary_file_pattern() {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  return error ? std::string() : (folder / "zorv-expand-XXXXXX").string();
}

#ifdef _WIN32

// cmd.exe's exit status for a command it does not find.
constexpr int kCommandNotFound = 9009;
constexpr std::string_view kNoInput = "<NUL";

// `text` as one argument of a Windows program, as the C runtime splits its
// command line: in double quotes, with a backslash before each quote and
// the backslashes before a quote, or before the closing one, doubled.
// Between quotes cmd.exe takes every character as it is but `%`, which
// opens a variable's name.
std::string shell_word(std::string_view text) {
  std::string word = "\"";
  std::size_t backslashes = 0;
  for (const char c : text) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    word.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    word += c;
  }
  word.append(2 * backslashes, '\\');
  return word + "\"";
}

// cmd.exe /c drops the first and the last quote of a line that begins with
// one, so the line goes in quotes of its own.
FILE* open_shell(const std::string& line) { return _popen(("\"" + line + "\"").c_str(), "rb"); }

// The command's exit status, which _pclose returns as it is.
int close_shell(FILE* output) { return _pclose(output); }

// A new, empty file for a program's errors, or an empty path.
std::string new_errors_file() {
  std::string path = temporary_file_pattern();
  if (path.empty() || _mktemp_s(path.data(), path.size() + 1) != 0) return {};
  int file = -1;
  if (_sopen_s(&file, path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY, _SH_DENYNO, _S_IREAD | _S_IWRITE) != 0) return {};
  _close(file);
  return path;
}

bool is_terminal_descriptor(int descriptor) { return _isatty(descriptor) != 0; }

// The standard streams carry bytes, as the cargo-built programs' do: no
// line break becomes `\r\n` on the way out, nor the other way in.
void use_binary_streams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

#else

// The shell's exit status for a command it does not find.
constexpr int kCommandNotFound = 127;
constexpr std::string_view kNoInput = "</dev/null";

// `text` as one word of the shell.
std::string shell_word(std::string_view text) {
  std::string word = "'";
  for (const char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

FILE* open_shell(const std::string& line) { return popen(line.c_str(), "r"); }

// The command's exit status, or -1 when a signal ended it.
int close_shell(FILE* output) {
  const int status = pclose(output);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A new, empty file for a program's errors, or an empty path.
std::string new_errors_file() {
  std::string path = temporary_file_pattern();
  if (path.empty()) return {};
  const int file = mkstemp(path.data());
  if (file < 0) return {};
  close(file);
  return path;
}

bool is_terminal_descriptor(int descriptor) { return isatty(descriptor) != 0; }

void use_binary_streams() {}

#endif

class StandardHost final : public zorv::viewer::Host {
 public:
  ReadResult read(std::string_view path) override {
    if (path == "-") return contents(std::cin);
    const std::filesystem::path file(path);
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(file, error);
    if (status.type() == std::filesystem::file_type::not_found) return ReadResult{ReadStatus::NotFound, {}};
    if (std::filesystem::is_directory(status)) return ReadResult{ReadStatus::IsDirectory, {}};
    std::ifstream stream(file, std::ios::binary);
    if (!stream) return ReadResult{ReadStatus::Failed, "it cannot be opened"};
    return contents(stream);
  }

  RustfmtResult rustfmt(std::string_view) override { return RustfmtResult{RustfmtStatus::Missing, {}}; }

  ProgramResult run_program(const std::vector<std::string>& command) override {
    const std::string errors = new_errors_file();
    if (errors.empty()) return ProgramResult{ProgramStatus::Failed, "no temporary file for its errors"};
    std::string line;
    for (const std::string& part : command) line += shell_word(part) + " ";
    line += std::string(kNoInput) + " 2>" + shell_word(errors);
    ProgramResult result{ProgramStatus::Failed, {}};
    if (FILE* output = open_shell(line)) {
      char buffer[4096];
      for (std::size_t read = 0; (read = fread(buffer, 1, sizeof buffer, output)) > 0;)
        result.text.append(buffer, read);
      const int status = close_shell(output);
      if (status == 0) {
        result.status = ProgramStatus::Succeeded;
      } else if (status == kCommandNotFound) {
        result.status = ProgramStatus::Missing;
      } else {
        std::ifstream stream(errors, std::ios::binary);
        result.text = contents(stream).text;
      }
    } else {
      result.text = "the shell cannot be started";
    }
    std::remove(errors.c_str());
    return result;
  }

  bool is_terminal(Stream stream) override { return is_terminal_descriptor(stream == Stream::Input ? 0 : 2); }

  void tell(std::string_view text) override { std::cerr << text << std::flush; }

 private:
  static ReadResult contents(std::istream& stream) {
    std::string text{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    if (stream.bad()) return ReadResult{ReadStatus::Failed, "reading it failed"};
    return ReadResult{ReadStatus::Read, std::move(text)};
  }
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  use_binary_streams();
  StandardHost host;
  try {
    const zorv::viewer::Outcome outcome = zorv::viewer::run(arguments, host);
    std::cout << outcome.out << std::flush;
    std::cerr << outcome.err << std::flush;
    return outcome.status;
  } catch (const std::exception& fault) {
    // A fault of the core or the viewer itself, such as a template that
    // does not instantiate.
    std::cerr << "error: zorv-expand failed internally: " << fault.what() << std::endl;
    return zorv::viewer::kUnusable;
  }
}

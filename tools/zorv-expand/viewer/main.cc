// The zorv-expand program of the CMake build.
//
// It reads files with the standard library, and runs the programs that
// print what it needs (`rustc --print cfg`, `cargo metadata`) through the
// POSIX shell, which is as far as this build goes beyond the standard
// library. Running rustfmt takes writing to a process and reading from it
// at once, which that cannot do, so this build always lays the code out
// itself; the programs that cargo builds run rustfmt when it is installed.
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The shell's exit status for a command it does not find.
constexpr int kCommandNotFound = 127;

// `text` as one word of the shell.
std::string shell_word(std::string_view text) {
  std::string word = "'";
  for (const char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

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
    char errors[] = "/tmp/zorv-expand-XXXXXX";
    const int errors_file = mkstemp(errors);
    if (errors_file < 0) return ProgramResult{ProgramStatus::Failed, "no temporary file for its errors"};
    close(errors_file);
    std::string line;
    for (const std::string& part : command) line += shell_word(part) + " ";
    line += "</dev/null 2>" + shell_word(errors);
    ProgramResult result{ProgramStatus::Failed, {}};
    if (FILE* output = popen(line.c_str(), "r")) {
      char buffer[4096];
      for (std::size_t read = 0; (read = fread(buffer, 1, sizeof buffer, output)) > 0;)
        result.text.append(buffer, read);
      const int status = pclose(output);
      const int exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      if (exit_status == 0) {
        result.status = ProgramStatus::Succeeded;
      } else if (exit_status == kCommandNotFound) {
        result.status = ProgramStatus::Missing;
      } else {
        std::ifstream stream(errors, std::ios::binary);
        result.text = contents(stream).text;
      }
    } else {
      result.text = "the shell cannot be started";
    }
    std::remove(errors);
    return result;
  }

  bool is_terminal(Stream stream) override { return isatty(stream == Stream::Input ? 0 : 2) != 0; }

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

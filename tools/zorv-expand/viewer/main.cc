// The zorv-expand program of the CMake build.
//
// It reads files with the standard library. Running rustfmt takes starting
// a process and talking to it through pipes, which standard C++ cannot do,
// so this build always lays the code out itself; the program that cargo
// builds runs rustfmt when it is installed.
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

using zorv::viewer::ReadResult;
using zorv::viewer::ReadStatus;
using zorv::viewer::RustfmtResult;
using zorv::viewer::RustfmtStatus;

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

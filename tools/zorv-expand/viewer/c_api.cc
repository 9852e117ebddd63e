/*
 * Bridges the C interface and the C++ viewer. `zorv_viewer_run` wraps the arguments as views and
 * the callbacks as a `Host`, runs the viewer, and returns a heap object whose C part points into
 * the strings it owns; `zorv_viewer_free` deletes it. Exceptions become outcomes as well, with a
 * static one for when memory has run out.
 */
#include "c_api.h"

#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "viewer.h"

namespace zorv::viewer {
namespace {

// These enums cross the interface by plain casts, so a renumbering on either side has to stop the
// build.
static_assert(static_cast<std::uint32_t>(ProgramStatus::Succeeded) == ZORV_RUN_SUCCEEDED);
static_assert(static_cast<std::uint32_t>(ProgramStatus::Failed) == ZORV_RUN_FAILED);
static_assert(static_cast<std::uint32_t>(ProgramStatus::Missing) == ZORV_RUN_MISSING);
static_assert(static_cast<std::uint32_t>(Stream::Input) == ZORV_STREAM_INPUT);
static_assert(static_cast<std::uint32_t>(Stream::Error) == ZORV_STREAM_ERROR);

std::string_view view_of(zorv_text text) { return std::string_view(text.data, text.length); }

zorv_text text_of(std::string_view text) { return zorv_text{text.data(), text.size()}; }

class CallbackHost final : public Host {
 public:
  explicit CallbackHost(const zorv_viewer_host& host) : host_(host) {}

  ReadResult read(std::string_view path) override {
    zorv_text text{nullptr, 0};
    const std::uint32_t status = host_.read(host_.context, text_of(path), &text);
    ReadResult result;
    // A number beyond the known ones counts as a failure instead of being cast to an enumerator
    // that does not exist.
    result.status = status <= ZORV_READ_FAILED ? static_cast<ReadStatus>(status) : ReadStatus::Failed;
    // Copied at once, because the next callback may invalidate the bytes.
    result.text = std::string(view_of(text));
    return result;
  }

  RustfmtResult rustfmt(std::string_view code) override {
    zorv_text text{nullptr, 0};
    const std::uint32_t status = host_.rustfmt(host_.context, text_of(code), &text);
    RustfmtResult result;
    result.status = status <= ZORV_RUSTFMT_FAILED ? static_cast<RustfmtStatus>(status) : RustfmtStatus::Failed;
    result.text = std::string(view_of(text));
    return result;
  }

  ProgramResult run_program(const std::vector<std::string>& command) override {
    std::vector<zorv_text> texts;
    texts.reserve(command.size());
    // Views into `command`, which outlives the call.
    for (const std::string& part : command) texts.push_back(text_of(part));
    zorv_text text{nullptr, 0};
    const std::uint32_t status = host_.run(host_.context, texts.data(), texts.size(), &text);
    ProgramResult result;
    result.status = status <= ZORV_RUN_MISSING ? static_cast<ProgramStatus>(status) : ProgramStatus::Failed;
    result.text = std::string(view_of(text));
    return result;
  }

  bool is_terminal(Stream stream) override {
    return host_.is_terminal(host_.context, static_cast<std::uint32_t>(stream)) != 0;
  }

  void tell(std::string_view text) override { host_.tell(host_.context, text_of(text)); }

 private:
  // Not a copy: the caller's struct must stay alive as long as this object, which lasts for one
  // run.
  const zorv_viewer_host& host_;
};

// `view` points into the strings of `outcome`, so the object must not be moved or copied once
// `finish` has filled it in.
struct OwnedOutcome {
  zorv_viewer_outcome view{};
  Outcome outcome;
};

const zorv_viewer_outcome* finish(Outcome outcome) {
  auto owned = std::make_unique<OwnedOutcome>();
  owned->outcome = std::move(outcome);
  OwnedOutcome* result = owned.release();
  // The views are taken only after the move into the heap object, since a short string may keep
  // its characters inside itself.
  result->view.status = result->outcome.status;
  result->view.out = text_of(result->outcome.out);
  result->view.err = text_of(result->outcome.err);
  // Lets `zorv_viewer_free` get from the view back to the whole allocation.
  result->view.owner = result;
  return &result->view;
}

// Returned when there is no memory even for an outcome; zorv_viewer_free
// recognises it by its null owner.
constexpr std::string_view kOutOfMemory = "error: zorv-expand ran out of memory\n";
const zorv_viewer_outcome kOutOfMemoryOutcome = {
    kUnusable, {nullptr, 0}, {kOutOfMemory.data(), kOutOfMemory.size()}, nullptr};

// A fault of the core or the viewer itself, such as a template that does
// not instantiate: reported, never unwound into the caller.
const zorv_viewer_outcome* internal_failure(std::string_view what) noexcept {
  // Building the message can itself run out of memory, and an exception leaving a `noexcept`
  // function would end the process.
  try {
    Outcome failure;
    failure.status = kUnusable;
    failure.err = "error: zorv-expand failed internally";
    if (!what.empty()) failure.err.append(": ").append(what);
    failure.err += '\n';
    return finish(std::move(failure));
  } catch (...) {
    return &kOutOfMemoryOutcome;
  }
}

}  // namespace
}  // namespace zorv::viewer

extern "C" const zorv_viewer_outcome* zorv_viewer_run(const zorv_text* arguments, size_t argument_count,
                                                      const zorv_viewer_host* host, uint32_t program) {
  using namespace zorv::viewer;
  try {
    std::vector<std::string_view> views;
    views.reserve(argument_count);
    for (std::size_t i = 0; i < argument_count; ++i) views.push_back(view_of(arguments[i]));
    CallbackHost callbacks(*host);
    // Any value other than the cargo subcommand's selects the viewer.
    return finish(
        run(views, callbacks, program == ZORV_PROGRAM_CARGO_SUBCOMMAND ? Program::CargoSubcommand : Program::Viewer));
  } catch (const std::bad_alloc&) {
    return &kOutOfMemoryOutcome;
  } catch (const std::exception& fault) {
    return internal_failure(fault.what());
  } catch (...) {
    return internal_failure("");
  }
}

extern "C" void zorv_viewer_free(const zorv_viewer_outcome* outcome) {
  // A null owner marks the static outcome, which must not be deleted.
  if (outcome == nullptr || outcome->owner == nullptr) return;
  // Frees the strings too, so `out` and `err` must not be used afterwards.
  delete static_cast<zorv::viewer::OwnedOutcome*>(outcome->owner);
}

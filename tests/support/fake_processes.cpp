#include "support/fake_processes.h"

namespace orvel::test_support {
namespace {

class FakeReader final : public StreamReader {
 public:
  FakeReader(EventLog& log, std::string stream, std::string text, std::exception_ptr failure)
      : log_(log), stream_(std::move(stream)), text_(std::move(text)), failure_(failure) {}
  ~FakeReader() override { log_.Add(stream_ + " reader released"); }

  std::string WaitForText() override {
    log_.Add(stream_ + " read");
    // A scripted failure appears when the text is awaited, not when the reader is started.
    if (failure_) std::rethrow_exception(failure_);
    return text_;
  }

 private:
  EventLog& log_;
  std::string stream_;
  std::string text_;
  std::exception_ptr failure_;
};

}  // namespace

// ended_ is computed from the member script_, since the parameter has been moved from by then.
// This needs script_ to be declared before ended_ in the class.
FakeProcess::FakeProcess(EventLog& log, ProcessScript script)
    : log_(log), script_(std::move(script)), ended_(!script_.never_exits) {}

FakeProcess::~FakeProcess() { log_.Add("process released"); }

// Returns at once whatever the timeout, which is only logged. A process scripted never to exit
// thus acts out a timeout without delay.
bool FakeProcess::WaitForExit(std::chrono::milliseconds timeout) {
  log_.Add("process waited: " + std::to_string(timeout.count()) + " ms");
  return ended_;
}

bool FakeProcess::HasExited() { return ended_; }

std::int32_t FakeProcess::ExitCode() {
  if (!ended_) throw InvalidOperationFailure("The process has not exited.");
  return script_.exit_code;
}

std::unique_ptr<StreamReader> FakeProcess::ReadOutputToEnd() {
  return StartReader("output", output_started_, script_.output, script_.output_failure);
}

std::unique_ptr<StreamReader> FakeProcess::ReadErrorToEnd() {
  return StartReader("error", error_started_, script_.error, script_.error_failure);
}

// The flag is passed by reference and belongs to one stream, so each stream can be started once. A
// second start throws before anything is logged.
std::unique_ptr<StreamReader> FakeProcess::StartReader(const std::string& stream, bool& started,
                                                       const std::string& text,
                                                       const std::exception_ptr& failure) {
  if (started) throw InvalidOperationFailure("The " + stream + " reader was started already.");
  started = true;
  log_.Add(stream + " reader started");
  return std::make_unique<FakeReader>(log_, stream, text, failure);
}

void FakeProcesses::Script(ProcessScript script) {
  // The script is copied into the hook, so each start gives a new process in its initial state,
  // whatever the executable and command line.
  start = [this, script](const std::string&, const std::string&) {
    return std::make_unique<FakeProcess>(log_, script);
  };
}

std::unique_ptr<Process> FakeProcesses::StartRedirected(const std::string& executable,
                                                        const std::string& command_line) {
  log_.Add("process started: " + executable);
  // Kept before the hook is checked, so a failed start can be examined too.
  last_executable = executable;
  last_command_line = command_line;
  if (!start) throw InvalidOperationFailure("no process scripted");
  return start(executable, command_line);
}

void FakeProcesses::TerminateTree(Process& process) {
  log_.Add("process tree terminated");
  // The hook replaces the default ending of the process. Without it, a process of another class is
  // only logged, as the cast gives null.
  if (terminate_tree) return terminate_tree(process);
  if (auto* fake = dynamic_cast<FakeProcess*>(&process)) fake->End();
}

}  // namespace orvel::test_support

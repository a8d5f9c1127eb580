#include "platform/posix/process_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/failure.h"
#include "platform/posix/process_failure.h"
#include "platform/posix/process_pidfd.h"
#include "platform/posix/process_tree.h"

extern char** environ;

namespace orvel::posix {
namespace {

// A child sent SIGKILL normally ends at once; its release waits this long to reap it.
constexpr int kKilledChildGraceMs = 5000;

struct Pipe {
  Descriptor read_end;
  Descriptor write_end;
};

Pipe MakePipe() {
  int ends[2];
  // Close-on-exec keeps these ends out of other children; a stray write end there would keep the
  // reader from seeing the end of the stream.
  if (pipe2(ends, O_CLOEXEC) != 0) throw ProcessFailure(errno, "pipe");
  return Pipe{Descriptor(ends[0]), Descriptor(ends[1])};
}

class SpawnFileActions {
 public:
  SpawnFileActions() { posix_spawn_file_actions_init(&actions_); }
  SpawnFileActions(const SpawnFileActions&) = delete;
  SpawnFileActions& operator=(const SpawnFileActions&) = delete;
  ~SpawnFileActions() { posix_spawn_file_actions_destroy(&actions_); }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

class SpawnAttributes {
 public:
  // The child starts with no blocked signal and with SIGPIPE at its default, whatever the
  // program itself has set.
  SpawnAttributes() {
    posix_spawnattr_init(&attributes_);
    sigset_t none;
    sigemptyset(&none);
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes_, &none);
    posix_spawnattr_setsigdefault(&attributes_, &pipe_signal);
    // The two settings above take effect only with these flags. An ignored signal stays ignored
    // across exec, hence the reset of SIGPIPE.
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
  posix_spawnattr_t* get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

void AddNullDevice(SpawnFileActions& actions) {
  posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(actions.get(), 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(actions.get(), 2, "/dev/null", O_WRONLY, 0);
}

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::Start(const std::string& executable,
                                                  const std::vector<std::string>& arguments,
                                                  ChildStreams streams,
                                                  std::shared_ptr<StreamPump> pump) {
  SpawnFileActions actions;
  Pipe output;
  Pipe error;
  if (streams == ChildStreams::kOutputAndErrorPiped) {
    output = MakePipe();
    error = MakePipe();
    if (!pump) pump = std::make_shared<StreamPump>();
    // dup2 clears close-on-exec on the copies only; the originals close at exec.
    posix_spawn_file_actions_adddup2(actions.get(), output.write_end.get(), 1);
    posix_spawn_file_actions_adddup2(actions.get(), error.write_end.get(), 2);
  } else if (streams == ChildStreams::kNullDevice) {
    AddNullDevice(actions);
  }
  SpawnAttributes attributes;

  std::vector<std::string> owned = arguments.empty() ? std::vector{executable} : arguments;
  std::vector<char*> argv;
  for (std::string& argument : owned) argv.push_back(argument.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, executable.c_str(), actions.get(), attributes.get(), argv.data(), environ);
  if (spawned != 0) throw StartFailure(spawned, executable);

  Descriptor pidfd(OpenPidfd(pid));
  if (!pidfd.valid()) {
    const int open_error = errno;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    throw ProcessFailure(open_error, executable);
  }
  return std::make_unique<ChildProcess>(StartKey(), pid, std::move(pidfd),
                                        std::move(output.read_end), std::move(error.read_end),
                                        std::move(pump));
}

ChildProcess::ChildProcess(StartKey, pid_t pid, Descriptor pidfd, Descriptor output,
                           Descriptor error, std::shared_ptr<StreamPump> pump)
    : pid_(pid),
      pidfd_(std::move(pidfd)),
      output_(std::move(output)),
      error_(std::move(error)),
      pump_(std::move(pump)) {}

ChildProcess::~ChildProcess() {
  if (kill_sent_ && !exit_code_) {
    // A killed child may need a moment to become a zombie; without this wait the WNOHANG call
    // below could come too early to reap it.
    pollfd wait{pidfd_.get(), POLLIN, 0};
    poll(&wait, 1, kKilledChildGraceMs);
  }
  siginfo_t info{};
  waitid(P_PIDFD, static_cast<id_t>(pidfd_.get()), &info, WEXITED | WNOHANG);
}

bool ChildProcess::WaitForExit(std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  // Longer waits than poll can take are made of several.
  const auto longest = std::chrono::milliseconds(INT_MAX);
  // A negative timeout counts as zero, and the cap keeps the sum with the clock from overflowing.
  const auto deadline = Clock::now() + std::min(std::max(timeout, {}), longest * 1000);
  while (true) {
    // Rounding up turns the last 0.4 ms into a 1 ms poll instead of a busy loop of zero waits. A
    // 30-day timeout, 2,592,000,000 ms, takes two polls: 2,147,483,647 ms and then about
    // 444,516,353 ms.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (PollExit(static_cast<int>(std::clamp(left, {}, longest).count()))) return true;
    if (left.count() <= 0) return false;
  }
}

void ChildProcess::WaitForExitWithoutLimit() {
  while (!PollExit(-1)) {
  }
}

bool ChildProcess::HasExited() { return PollExit(0); }

std::int32_t ChildProcess::ExitCode() {
  if (!HasExited()) throw InvalidOperationFailure("The process has not exited.");
  return *exit_code_;
}

std::unique_ptr<StreamReader> ChildProcess::ReadOutputToEnd() {
  if (!output_.valid()) throw InvalidOperationFailure("The output stream is not redirected.");
  // Moving the descriptor out leaves output_ invalid, so a second call throws.
  return StreamPump::Read(pump_, std::move(output_), "output stream");
}

std::unique_ptr<StreamReader> ChildProcess::ReadErrorToEnd() {
  if (!error_.valid()) throw InvalidOperationFailure("The error stream is not redirected.");
  return StreamPump::Read(pump_, std::move(error_), "error stream");
}

void ChildProcess::TerminateTree() {
  // Set first, so the destructor waits for the child even if the next call throws.
  kill_sent_ = true;
  TerminateProcessTree(pid_, pidfd_.get());
}

bool ChildProcess::PollExit(int timeout_ms) {
  if (exit_code_) return true;
  pollfd wait{pidfd_.get(), POLLIN, 0};
  // An interrupted wait ends early; the callers wait again for the time that is left.
  if (poll(&wait, 1, timeout_ms) < 0 && errno != EINTR) {
    throw ProcessFailure(errno, "process " + std::to_string(pid_));
  }
  return CollectExit();
}

bool ChildProcess::CollectExit() {
  // WNOWAIT leaves the zombie in place until the release.
  siginfo_t info{};
  if (waitid(P_PIDFD, static_cast<id_t>(pidfd_.get()), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    throw ProcessFailure(errno, "process " + std::to_string(pid_));
  }
  // info starts zeroed, so a zero si_pid means that WNOHANG found no exited child.
  if (info.si_pid == 0) return false;
  // An exit with 3 gives 3; an end by SIGKILL, signal 9, gives 137.
  exit_code_ = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
  return true;
}

}  // namespace orvel::posix

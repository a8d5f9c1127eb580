// The processes' contract, the same for every implementation: windowless starts with both
// streams read to their ends, waits with time-outs, exit codes, failed starts and trees.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "contract/contract_fixtures.h"
#include "contract/files_bench.h"
#include "contract/processes_bench.h"
#include "platform/failure.h"

namespace orvel::contract {
namespace {

using namespace std::chrono_literals;

// Holds what a process case works with: a new platform from the implementation under test, that
// platform's process facility, and the benches that supply the test child and a scratch folder. A
// case describes its child as steps, starts it through Start, starts the readers of the streams it
// cares about, and then checks waits, exit code, text or descendants. Where a child sleeps for
// long, the case ends it with TerminateTree instead of waiting it out. Plain cases and tables of
// rows use this same fixture, so each case runs with its own platform and benches.
class ProcessesCase {
 protected:
  explicit ProcessesCase(const Implementation& implementation)
      : platform_(implementation.create()),
        processes_(platform_->processes()),
        bench_(implementation.processes_bench(*platform_)),
        files_bench_(implementation.files_bench(*platform_)) {}

  // Starts the test child with its steps.
  std::unique_ptr<Process> Start(const std::vector<std::string>& steps) {
    const ProcessesBench::Command command = bench_->Child(steps);
    auto process = processes_.StartRedirected(command.executable, command.command_line);
    EXPECT_NE(process, nullptr);
    return process;
  }

  // The number in the file, once a process has written it whole; 0 when none came in time.
  std::uint32_t WaitForNumberIn(const std::string& path) {
    FileSystem& files = platform_->files();
    // A continue still runs the loop's 20 ms pause, so an absent, locked or half-ready file is
    // simply looked at again until the ten seconds are over.
    for (const auto deadline = std::chrono::steady_clock::now() + 10s;
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(20ms)) {
      if (!files.FileExists(path)) continue;
      // The ten digits of the largest 32-bit number and a line end fit in 32 bytes with room to
      // spare.
      std::string text(32, '\0');
      try {
        const auto file = files.OpenForReading(path);
        // The count that was read becomes the text's length, which cuts off the zero bytes of the
        // buffer; they would fail the digit check below.
        text.resize(file->Read(std::span(reinterpret_cast<std::uint8_t*>(text.data()), 32)));
      } catch (const SharingViolationFailure&) {
        continue;  // the process is still writing it
      }
      if (!text.empty() && text.back() == '\n') text.pop_back();
      // An empty file, or one with anything but digits, is not taken as an answer and is read
      // again. "4711" with its line end removed passes and gives 4711.
      if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) {
        return static_cast<std::uint32_t>(std::stoul(text));
      }
    }
    return 0;
  }

  // Polls by id, because a process that the child spawned has no Process object here to wait on.
  // The state is looked at before the clock, so a process that is already gone counts as ended
  // even with a limit of zero.
  bool EndsWithin(std::uint32_t id, std::chrono::milliseconds limit) {
    for (const auto deadline = std::chrono::steady_clock::now() + limit; bench_->IsRunning(id);
         std::this_thread::sleep_for(20ms)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
    }
    return true;
  }

  // Stays the first member: the other three are initialised from it, and members are destroyed in
  // reverse order, so the platform outlives the benches and the reference into it.
  std::unique_ptr<Platform> platform_;
  Processes& processes_;
  std::unique_ptr<ProcessesBench> bench_;
  std::unique_ptr<FilesBench> files_bench_;
};

using ProcessesContract = ContractCase<ProcessesCase>;

TEST_P(ProcessesContract, BothStreamsAreReadToTheEndWhileTheChildRuns) {
  // More than a pipe's buffer on each stream: a child that is not drained would stall.
  const auto process = Start({"out:300000", "err:200000", "out:5", "exit:0"});
  ASSERT_NE(process, nullptr);
  // Both readers start before the wait. With neither stream drained, the child would block on a
  // full pipe and the wait would run into its time-out.
  const auto output = process->ReadOutputToEnd();
  const auto error = process->ReadErrorToEnd();
  ASSERT_TRUE(process->WaitForExit(30s));
  EXPECT_TRUE(process->HasExited());
  EXPECT_EQ(process->ExitCode(), 0);
  // The 300,000 bytes and the 5 written after the error step arrive as one text of 300,005, so the
  // output reader has to go on past the pause between the two.
  EXPECT_EQ(output->WaitForText(), std::string(300005, 'o'));
  EXPECT_EQ(error->WaitForText(), std::string(200000, 'e'));
}

TEST_P(ProcessesContract, EachReaderStartsOnce) {
  const auto process = Start({"exit:0"});
  ASSERT_NE(process, nullptr);
  const auto output = process->ReadOutputToEnd();
  const auto error = process->ReadErrorToEnd();
  EXPECT_THROW(process->ReadOutputToEnd(), InvalidOperationFailure);
  EXPECT_THROW(process->ReadErrorToEnd(), InvalidOperationFailure);
  // A stream that closes without a byte gives an empty text, and the refused second calls leave
  // the first readers usable.
  EXPECT_EQ(output->WaitForText(), "");
  EXPECT_EQ(error->WaitForText(), "");
}

TEST_P(ProcessesContract, AWaitEndsAtItsTimeOutAndLeavesTheProcessRunning) {
  const auto process = Start({"sleep:20000"});
  ASSERT_NE(process, nullptr);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(process->WaitForExit(200ms));
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_GE(waited, 200ms);
  // Generous for a slow machine, yet far below the child's 20 seconds, so a wait that lasted until
  // the child ended would be caught.
  EXPECT_LT(waited, 5s);
  EXPECT_FALSE(process->HasExited());
  EXPECT_THROW(process->ExitCode(), InvalidOperationFailure);

  processes_.TerminateTree(*process);
  EXPECT_TRUE(process->WaitForExit(10s));
  EXPECT_TRUE(process->HasExited());
}

TEST_P(ProcessesContract, ReleasingAReaderOfARunningChildEndsItsReadAtOnce) {
  const auto process = Start({"out:4", "sleep:20000"});
  ASSERT_NE(process, nullptr);
  auto output = process->ReadOutputToEnd();
  const auto released = std::chrono::steady_clock::now();
  // The child keeps its output open for 20 seconds, so a release that waited for the end of the
  // stream would exceed the 5 seconds allowed.
  output.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - released, 5s);
  // A released reader still counts as started: the stream cannot be read a second time.
  EXPECT_THROW(process->ReadOutputToEnd(), InvalidOperationFailure);
  processes_.TerminateTree(*process);
}

TEST_P(ProcessesContract, ReadersOfSeveralChildrenFinishEachOnItsOwn) {
  const auto waiting = Start({"out:5", "sleep:60000"});
  ASSERT_NE(waiting, nullptr);
  const auto waiting_output = waiting->ReadOutputToEnd();
  const auto done = Start({"out:200000", "exit:0"});
  ASSERT_NE(done, nullptr);
  const auto done_output = done->ReadOutputToEnd();
  const auto done_error = done->ReadErrorToEnd();
  ASSERT_TRUE(done->WaitForExit(30s));
  EXPECT_EQ(done_output->WaitForText(), std::string(200000, 'o'));
  // The sleeping child holds its output open for a minute, so its text is asked for only after the
  // child is ended; what it wrote before that must still be there.
  processes_.TerminateTree(*waiting);
  EXPECT_EQ(waiting_output->WaitForText(), "ooooo");
}

TEST_P(ProcessesContract, TerminateTreeEndsTheProcessAndItsDescendants) {
  const std::string id_file = platform_->files().JoinPath(files_bench_->scratch(), "spawned.txt");
  const auto process = Start({"spawn:" + id_file, "sleep:60000"});
  ASSERT_NE(process, nullptr);
  const std::uint32_t spawned = WaitForNumberIn(id_file);
  ASSERT_NE(spawned, 0u) << "the child wrote no id";
  // Without this look, the check after the termination would also pass for a process that had
  // never run.
  ASSERT_TRUE(bench_->IsRunning(spawned));

  processes_.TerminateTree(*process);

  EXPECT_TRUE(process->WaitForExit(10s));
  EXPECT_TRUE(EndsWithin(spawned, 5s)) << spawned;
  EXPECT_NO_THROW(processes_.TerminateTree(*process)) << "an ended process counts as ended";
}

TEST_P(ProcessesContract, TerminatingAnExitedProcessKeepsItsExitCode) {
  const auto process = Start({"exit:4"});
  ASSERT_NE(process, nullptr);
  ASSERT_TRUE(process->WaitForExit(30s));
  // The child has already ended by itself, so the call must neither fail nor put a code of its own
  // in place of the 4.
  EXPECT_NO_THROW(processes_.TerminateTree(*process));
  EXPECT_EQ(process->ExitCode(), 4);
}

INSTANTIATE_TEST_SUITE_P(, ProcessesContract,
                         ::testing::ValuesIn(ImplementationsOf(Facility::kProcesses)),
                         ImplementationName());

// Tables of cases, each row crossed with the implementations.

template <typename Row>
using ProcessesTable = ContractTable<ProcessesCase, Row>;

struct ExitCodeRow {
  const char* name;
  std::int32_t code;
  friend void PrintTo(const ExitCodeRow& row, std::ostream* os) { *os << row.name; }
};

// 255 is the largest exit status that a POSIX parent gets from a normal exit, so the rows stay
// within what each system can carry.
const ExitCodeRow kExitCodes[] = {
    {"Zero", 0}, {"One", 1}, {"Three", 3}, {"Twenty", 20}, {"TwoHundredFiftyFive", 255},
};

using ExitCodeContract = ProcessesTable<ExitCodeRow>;

TEST_P(ExitCodeContract, IsTheCodeTheChildEndedWith) {
  const auto process = Start({"exit:" + std::to_string(row().code)});
  ASSERT_NE(process, nullptr);
  ASSERT_TRUE(process->WaitForExit(30s));
  EXPECT_TRUE(process->HasExited());
  EXPECT_EQ(process->ExitCode(), row().code);
}

INSTANTIATE_TEST_SUITE_P(, ExitCodeContract,
                         ImplementationsWithRows(Facility::kProcesses, kExitCodes),
                         ImplementationAndRowName());

struct FailedStartRow {
  const char* name;
  const char* missing_folder;  // between the scratch folder and the program; none when empty
  std::int32_t windows_error;
  friend void PrintTo(const FailedStartRow& row, std::ostream* os) { *os << row.name; }
};

const FailedStartRow kFailedStarts[] = {
    {"MissingProgram", "", 2},        // ERROR_FILE_NOT_FOUND
    {"MissingFolder", "missing", 3},  // ERROR_PATH_NOT_FOUND
};

using FailedStartContract = ProcessesTable<FailedStartRow>;

TEST_P(FailedStartContract, CarriesTheWindowsErrorCode) {
  FileSystem& files = platform_->files();
  std::string folder = files_bench_->scratch();
  // With an empty entry the program is looked for in the scratch folder, which exists, and error 2
  // is expected. With "missing" the folder itself is absent, and error 3 is expected.
  if (*row().missing_folder != '\0') folder = files.JoinPath(folder, row().missing_folder);
  const std::string program = files.JoinPath(folder, "nothing.exe");
  // Caught by hand instead of with EXPECT_THROW, since the code and message inside the failure are
  // what the case checks.
  try {
    processes_.StartRedirected(program, "\"" + program + "\"");
    ADD_FAILURE() << "a missing program started";
  } catch (const PlatformFailure& failure) {
    EXPECT_EQ(failure.error_code(), row().windows_error) << failure.message();
    EXPECT_FALSE(failure.message().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(, FailedStartContract,
                         ImplementationsWithRows(Facility::kProcesses, kFailedStarts),
                         ImplementationAndRowName());

}  // namespace
}  // namespace orvel::contract

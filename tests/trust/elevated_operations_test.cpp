// The parent side of the elevated child on a scripted platform: argument checks, the checks of
// the executable before any prompt, the start request, the wait and the judgement of the codes.
#include "trust/elevated_operations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "platform/failure.h"
#include "support/expect_failure.h"
#include "support/fake_platform.h"

namespace orvel {
namespace {

using test_support::CertificateScript;
using test_support::FakeCertificate;

// Absolute and without spaces, so it reaches the child's parameters unchanged and unquoted.
constexpr char kCertificatePath[] = "/tmp/Orvel-Install-0f1e/Orvel.PrivateDevelopment.cer";
constexpr char kEnrollFailure[] =
    "Windows did not enroll the exact Orvel private-development signing certificate.";
constexpr char kRemoveFailure[] =
    "Windows did not remove the exact Orvel private-development signing certificate.";
constexpr char kTimedOut[] = "Windows did not finish the certificate approval in time.";

// How the elevated child behaves once started.
struct ChildScript {
  // The defaults describe a child that ends in time with code 0 and leaves the store alone; a test
  // sets only what differs.
  std::int32_t exit_code = 0;
  bool exits_in_time = true;
  // The answer to HasExited, which is asked after a wait has timed out. True means the child ended
  // between the wait and that question.
  bool has_exited_at_the_test = false;
  // What the child does to the store while it runs.
  std::function<void()> effect;
  // Runs before HasExited answers and may throw, which stands for a child whose state cannot be
  // read.
  std::function<void()> on_has_exited;
};

// Logs "child waited", "exit code read" and "child released".
class ScriptedChild final : public Process {
 public:
  // The script is copied, so later changes to the fixture's script do not reach a child already
  // started. The log and the waited time are references and must outlive the child.
  ScriptedChild(test_support::EventLog& log, const ChildScript& script,
                std::chrono::milliseconds& waited)
      : log_(log), script_(script), waited_(waited) {}
  ~ScriptedChild() override { log_.Add("child released"); }
  // Does not really wait: it records the requested limit for the test to inspect and gives the
  // scripted answer at once.
  bool WaitForExit(std::chrono::milliseconds timeout) override {
    log_.Add("child waited");
    waited_ = timeout;
    return script_.exits_in_time;
  }
  bool HasExited() override {
    if (script_.on_has_exited) script_.on_has_exited();
    return script_.has_exited_at_the_test;
  }
  std::int32_t ExitCode() override {
    log_.Add("exit code read");
    return script_.exit_code;
  }
  // The code under test is expected to leave the child's output alone, so any attempt to read it
  // ends in a failure that no test expects.
  std::unique_ptr<StreamReader> ReadOutputToEnd() override { throw std::logic_error("no pipes"); }
  std::unique_ptr<StreamReader> ReadErrorToEnd() override { throw std::logic_error("no pipes"); }

 private:
  test_support::EventLog& log_;
  ChildScript script_;
  std::chrono::milliseconds& waited_;
};

// A platform on which starting the elevated child yields a ScriptedChild. Declaration order
// matters: store_ uses platform_.log, pinned_ uses its clock, and certificate_ is made from
// pinned_.
class ElevatedOperationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The executable is checked before anything is started, so it has to exist in the fake file
    // system or every start would be refused.
    platform_.fake_files.files[platform_.fake_files.own_executable] = {0x7F, 'E', 'L', 'F'};
    platform_.fake_certificates.ScriptStore(store_);
    platform_.fake_elevation.start = [this](const std::string& executable,
                                            const std::string& parameters) {
      started_executable_ = executable;
      started_parameters_ = parameters;
      // The effect is applied during the start, before the child is returned. A look at the store
      // after the wait therefore sees what the child did, while the look before the start does
      // not.
      if (child_.effect) child_.effect();
      return std::make_unique<ScriptedChild>(platform_.log, child_, waited_);
    };
  }

  // Only registers the change. The store stays as it is unless a child is actually started, so a
  // test cannot pass on an addition that no child made.
  void AddsTheCertificate() {
    child_.effect = [this] { store_.entries = {pinned_}; };
  }
  void RemovesTheCertificate() {
    child_.effect = [this] { store_.entries.clear(); };
  }
  // Each look opens the store read-only once, so the number of openings is the number of looks.
  int StoreLooks() const {
    return static_cast<int>(
        std::ranges::count(platform_.log.events(), std::string("store opened read-only")));
  }
  // Judged by the wait, not by the request: a start that throws or returns no child does not count
  // as started.
  bool Started() const { return platform_.log.Contains("child waited"); }

  test_support::FakePlatform platform_;
  test_support::FakeTrustedPeople store_{platform_.log};
  CertificateScript pinned_ = test_support::PinnedCertificateScript(platform_.fake_clock.now);
  FakeCertificate certificate_{pinned_};
  ChildScript child_;
  std::string started_executable_;
  std::string started_parameters_;
  std::chrono::milliseconds waited_{0};
};

TEST_F(ElevatedOperationsTest, ArgumentsAreCheckedFirstInTheOrderOfTheParameters) {
  // Turns a refusal into the name of the parameter at fault. Other failures are not caught and
  // would fail the test, while a call that goes through gives "none".
  auto parameter_of = [](const std::function<void()>& call) {
    try {
      call();
    } catch (const ArgumentFailure& failure) {
      return failure.parameter_name();
    }
    return std::string("none");
  };
  Platform& p = platform_;
  const Certificate* none = nullptr;
  // Both arguments are bad here, and the certificate is named because it comes first in the
  // parameter list. The next call repairs it, and the path is named instead.
  EXPECT_EQ(parameter_of([&] { EnsureMachineCertificateEnrolled(p, none, ""); }), "certificate");
  EXPECT_EQ(parameter_of([&] { EnsureMachineCertificateEnrolled(p, &certificate_, ""); }),
            "certificatePath");
  EXPECT_EQ(parameter_of([&] { RemoveMachineCertificate(p, none, " "); }), "certificate");
  EXPECT_EQ(parameter_of([&] { RemoveMachineCertificate(p, &certificate_, " \t\n"); }),
            "certificatePath");
  EXPECT_EQ(parameter_of([&] { RunElevatedCertificateOperation(p, "", ""); }), "operation");
  // U+3000 is the ideographic space. It counts as blank like the ASCII white space above, so the
  // test for blank text is not limited to ASCII.
  EXPECT_EQ(parameter_of([&] { RunElevatedCertificateOperation(p, "\u3000", kCertificatePath); }),
            "operation");
  EXPECT_EQ(parameter_of([&] { RunElevatedCertificateOperation(p, "--x", ""); }),
            "certificatePath");
  // Refused arguments leave no trace: no store was opened and no child was waited for.
  EXPECT_TRUE(platform_.log.events().empty());
}

// The store before the call, what the child does and reports, and what the parent must conclude
// from both. kAdded and kNotAdded are the return values true and false.
struct EnrolCase {
  const char* name;
  bool there_before;
  std::int32_t code;
  bool child_adds;
  enum { kAdded, kNotAdded, kFails } outcome;
  // One look happens before any start; a second one follows only when the child's code was
  // acceptable.
  int store_looks;
};
void PrintTo(const EnrolCase& test, std::ostream* out) { *out << test.name; }

class EnsureEnrolledTest : public ElevatedOperationsTest,
                           public ::testing::WithParamInterface<EnrolCase> {};

TEST_P(EnsureEnrolledTest, JudgesTheChildAndLooksAgainOnlyAfterAnAcceptedCode) {
  const EnrolCase& enrol = GetParam();
  if (enrol.there_before) store_.entries = {pinned_};
  if (enrol.child_adds) AddsTheCertificate();
  child_.exit_code = enrol.code;
  if (enrol.outcome == EnrolCase::kFails) {
    test_support::ExpectFailure<InvalidOperationFailure>(kEnrollFailure, [&] {
      EnsureMachineCertificateEnrolled(platform_, &certificate_, kCertificatePath);
    });
  } else {
    // True means that this call led to the enrolment. A certificate that was there before, or that
    // the child reports as already present, gives false.
    EXPECT_EQ(EnsureMachineCertificateEnrolled(platform_, &certificate_, kCertificatePath),
              enrol.outcome == EnrolCase::kAdded);
  }
  EXPECT_EQ(Started(), !enrol.there_before);
  EXPECT_EQ(StoreLooks(), enrol.store_looks);
}

// Code 10 means added and 0 means already there, but either counts only if the second look finds
// the certificate. With any other code the call fails without looking again, even though the child
// did add it, as ChildFailed shows. Exit codes are signed, so a negative one must be refused too.
INSTANTIATE_TEST_SUITE_P(
    Codes, EnsureEnrolledTest,
    ::testing::Values(EnrolCase{"AlreadyThere", true, 0, false, EnrolCase::kNotAdded, 1},
                      EnrolCase{"ChildAdded", false, 10, true, EnrolCase::kAdded, 2},
                      EnrolCase{"ChildFoundIt", false, 0, true, EnrolCase::kNotAdded, 2},
                      EnrolCase{"TenButMissing", false, 10, false, EnrolCase::kFails, 2},
                      EnrolCase{"ZeroButMissing", false, 0, false, EnrolCase::kFails, 2},
                      EnrolCase{"ChildFailed", false, 20, true, EnrolCase::kFails, 1},
                      EnrolCase{"OtherCode", false, 1, true, EnrolCase::kFails, 1},
                      EnrolCase{"NegativeCode", false, -1073741819, true, EnrolCase::kFails, 1}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// The counterpart for removal. There is no return value to compare, so a case states only whether
// the call fails.
struct RemovalCase {
  const char* name;
  bool there_before;
  std::int32_t code;
  bool child_removes;
  bool fails;
  int store_looks;
};
void PrintTo(const RemovalCase& test, std::ostream* out) { *out << test.name; }

class RemoveCertificateTest : public ElevatedOperationsTest,
                              public ::testing::WithParamInterface<RemovalCase> {};

// Without the certificate in the store there is nothing to remove, so the call returns after one
// look and the user sees no prompt.
TEST_P(RemoveCertificateTest, AcceptsOnlyZeroAndAStoreWithoutTheCertificate) {
  const RemovalCase& removal = GetParam();
  if (removal.there_before) store_.entries = {pinned_};
  if (removal.child_removes) RemovesTheCertificate();
  child_.exit_code = removal.code;
  if (removal.fails) {
    test_support::ExpectFailure<InvalidOperationFailure>(kRemoveFailure, [&] {
      RemoveMachineCertificate(platform_, &certificate_, kCertificatePath);
    });
  } else {
    RemoveMachineCertificate(platform_, &certificate_, kCertificatePath);
  }
  EXPECT_EQ(Started(), removal.there_before);
  EXPECT_EQ(StoreLooks(), removal.store_looks);
}

// Code 10, which enrolment accepts, is a failure here even though the child did remove the
// certificate. Code 0 alone is not enough either: in ZeroButStillThere the second look still finds
// it.
INSTANTIATE_TEST_SUITE_P(Codes, RemoveCertificateTest,
                         ::testing::Values(RemovalCase{"NotThere", false, 0, false, false, 1},
                                           RemovalCase{"Removed", true, 0, true, false, 2},
                                           RemovalCase{"ZeroButStillThere", true, 0, false, true,
                                                       2},
                                           RemovalCase{"Ten", true, 10, true, true, 1},
                                           RemovalCase{"ChildFailed", true, 20, true, true, 1}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(ElevatedOperationsTest, AStoreThatCannotBeReadCountsAsAbsent) {
  platform_.fake_certificates.open_store = [](StoreAccess) -> std::unique_ptr<CertificateStore> {
    throw AccessDeniedFailure("Access is denied.");
  };
  RemoveMachineCertificate(platform_, &certificate_, kCertificatePath);
  // Has to come before the enrolment below, since the log is never cleared and that call does
  // start a child.
  EXPECT_FALSE(Started());
  // Even an accepted code cannot succeed here: the second look also meets the unreadable store,
  // counts the certificate as absent and makes the enrolment fail.
  child_.exit_code = 10;
  EXPECT_THROW(EnsureMachineCertificateEnrolled(platform_, &certificate_, kCertificatePath),
               InvalidOperationFailure);
  EXPECT_TRUE(Started());
}

TEST_F(ElevatedOperationsTest, StartsItsOwnExecutableWithTheSwitchAndTheFullQuotedPath) {
  // A relative path, to show that the start request carries the full one, resolved against
  // /home/user. The file has to be registered under the resolved name for the check to find it.
  platform_.fake_files.own_executable = "bin/orvel-installer";
  platform_.fake_files.files["/home/user/bin/orvel-installer"] = {0x7F};
  child_.exit_code = 10;
  EXPECT_EQ(RunElevatedCertificateOperation(platform_, "--enroll-private-signing-certificate",
                                            "/tmp/a user/Orvel.cer"),
            10);
  EXPECT_EQ(started_executable_, "/home/user/bin/orvel-installer");
  // Only the path is quoted, and only because it contains a space. Without the quotes the child
  // would receive it as two arguments.
  EXPECT_EQ(started_parameters_, "--enroll-private-signing-certificate \"/tmp/a user/Orvel.cer\"");
  EXPECT_EQ(waited_, std::chrono::minutes{10});
  // The code has to be read while the child is still held, so the release comes last.
  EXPECT_TRUE(platform_.log.ContainsInOrder({"child waited", "exit code read", "child released"}));

  RunElevatedCertificateOperation(platform_, "--remove-private-signing-certificate", "work/x.cer");
  // A relative certificate path is made absolute as well, so its meaning does not hang on the
  // child's working directory. It has no space and so gets no quotes.
  EXPECT_EQ(started_parameters_, "--remove-private-signing-certificate /home/user/work/x.cer");
}

// A change to the fake files that makes the installer's own executable unacceptable, with the
// message that must result.
struct ExecutableCase {
  const char* name;
  std::function<void(test_support::FakeFileSystem&)> change;
  const char* message;
};
void PrintTo(const ExecutableCase& test, std::ostream* out) { *out << test.name; }

class ExecutableCheckTest : public ElevatedOperationsTest,
                            public ::testing::WithParamInterface<ExecutableCase> {};

TEST_P(ExecutableCheckTest, RefusesBeforeAnyPrompt) {
  GetParam().change(platform_.fake_files);
  // The base type Failure is expected because the cases end in different types; the message tells
  // them apart.
  test_support::ExpectFailure<Failure>(GetParam().message, [&] {
    RunElevatedCertificateOperation(platform_, "--enroll-private-signing-certificate",
                                    kCertificatePath);
  });
  EXPECT_FALSE(platform_.log.Contains("elevated start: --enroll-private-signing-certificate " +
                                      std::string(kCertificatePath)));
}

// A missing file and one reached through a link share a message, since neither can be verified. An
// empty path has its own text. When the attributes cannot be read, the original failure goes on
// with its own text instead of being reworded.
INSTANTIATE_TEST_SUITE_P(
    Executables, ExecutableCheckTest,
    ::testing::Values(
        ExecutableCase{"NoPath", [](auto& files) { files.own_executable.clear(); },
                       "Windows did not expose the Orvel installer path."},
        ExecutableCase{"Missing", [](auto& files) { files.files.clear(); },
                       "Windows could not verify the Orvel installer before administrator "
                       "approval."},
        ExecutableCase{"ReachedThroughALink",
                       [](auto& files) { files.reparse_points.insert(files.own_executable); },
                       "Windows could not verify the Orvel installer before administrator "
                       "approval."},
        ExecutableCase{"AttributesUnreadable",
                       [](auto& files) {
                         files.on_read_attributes = [](const std::string&) {
                           throw AccessDeniedFailure("Access to the path is denied.");
                         };
                       },
                       "Access to the path is denied."}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// Covers the two ways in which a start gives no child: it throws, or it returns an empty pointer.
// The second must be noticed before the pointer is used for waiting.
TEST_F(ElevatedOperationsTest, AFailedOrEmptyStartLeavesNothingHeld) {
  platform_.fake_elevation.start = [](const std::string&,
                                      const std::string&) -> std::unique_ptr<Process> {
    throw PlatformFailure(kErrorCancelled, "The operation was canceled by the user.");
  };
  try {
    EnsureMachineCertificateEnrolled(platform_, &certificate_, kCertificatePath);
    ADD_FAILURE() << "started";
  } catch (const PlatformFailure& failure) {
    // The failure arrives with its type and code intact, not turned into the general enrolment
    // message, so a caller can tell a declined prompt from a failed enrolment.
    EXPECT_EQ(failure.error_code(), kErrorCancelled);
  }
  platform_.fake_elevation.start = [](const std::string&, const std::string&) {
    return std::unique_ptr<Process>();
  };
  test_support::ExpectFailure<InvalidOperationFailure>(
      "Windows could not open the certificate approval.",
      [&] { RunElevatedCertificateOperation(platform_, "--x", kCertificatePath); });
}

// What the child and the termination do once the wait has run out, and which failure the caller
// then sees.
struct TimeoutCase {
  const char* name;
  bool has_exited;
  std::function<void()> has_exited_fails;
  std::function<void(Process&)> terminate;
  // Whether termination was attempted, not whether it worked: the cases whose terminate function
  // throws still expect the log entry.
  bool tree_terminated;
  enum { kTimeout, kAggregate, kInputOutput } failure;
};
void PrintTo(const TimeoutCase& test, std::ostream* out) { *out << test.name; }

class ChildTimeoutTest : public ElevatedOperationsTest,
                         public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(ChildTimeoutTest, TriesToEndTheTreeReleasesTheChildAndReportsTheTimeout) {
  // Makes the wait report that time ran out, which leads to the question whether the child has
  // exited and then, if it has not, to ending its process tree.
  child_.exits_in_time = false;
  child_.has_exited_at_the_test = GetParam().has_exited;
  child_.on_has_exited = GetParam().has_exited_fails;
  platform_.fake_processes.terminate_tree = GetParam().terminate;
  auto run = [&] { RunElevatedCertificateOperation(platform_, "--x", kCertificatePath); };
  switch (GetParam().failure) {
    case TimeoutCase::kTimeout:
      test_support::ExpectFailure<TimeoutFailure>(kTimedOut, run);
      break;
    case TimeoutCase::kAggregate:
      EXPECT_THROW(run(), AggregateFailure);
      break;
    case TimeoutCase::kInputOutput:
      EXPECT_THROW(run(), InputOutputFailure);
      break;
  }
  EXPECT_EQ(platform_.log.Contains("process tree terminated"), GetParam().tree_terminated);
  // A child that ran out of time has no code worth judging, even if it exited just after the wait.
  EXPECT_FALSE(platform_.log.Contains("exit code read"));
  // Holds for each outcome, including those where termination throws: the child is released last,
  // after any attempt to end its tree.
  EXPECT_EQ(platform_.log.events().back(), "child released");
}

// A child that has exited meanwhile, or whose state cannot be read, is not terminated, and the
// timeout is reported. Invalid-operation and platform failures from the termination are swallowed
// in favour of the timeout. An aggregate failure, meaning the tree was not ended, and other kinds
// such as input/output replace the timeout and reach the caller.
INSTANTIATE_TEST_SUITE_P(
    Ends, ChildTimeoutTest,
    ::testing::Values(
        TimeoutCase{"StillRunning", false, nullptr, nullptr, true, TimeoutCase::kTimeout},
        TimeoutCase{"ExitedAfterTheWait", true, nullptr, nullptr, false, TimeoutCase::kTimeout},
        TimeoutCase{"ExitTestFails", false,
                    [] { throw PlatformFailure(6, "The handle is invalid."); }, nullptr, false,
                    TimeoutCase::kTimeout},
        TimeoutCase{"TreeHoldsTheCaller", false, nullptr,
                    [](Process&) { throw InvalidOperationFailure("x"); }, true,
                    TimeoutCase::kTimeout},
        TimeoutCase{"TerminationPlatformFailure", false, nullptr,
                    [](Process&) { throw PlatformFailure(5, "Access is denied."); }, true,
                    TimeoutCase::kTimeout},
        TimeoutCase{"TreeNotEnded", false, nullptr,
                    [](Process&) {
                      // The same platform error that is swallowed when thrown directly gets
                      // through when wrapped in an aggregate, so the outer type decides and not
                      // the cause inside.
                      throw AggregateFailure({std::make_exception_ptr(PlatformFailure(5, "x"))});
                    },
                    true, TimeoutCase::kAggregate},
        TimeoutCase{"OtherFailure", false, nullptr, [](Process&) { throw InputOutputFailure("x"); },
                    true, TimeoutCase::kInputOutput}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
}  // namespace orvel

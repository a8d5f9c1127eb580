// One implementation of the seam as the contract suites see it: a name for the tests' titles, a
// factory of a platform whose facilities are that implementation's, and the cases it cannot hold.
// Every contract suite is parameterised over the implementations of its facility, so the same
// cases run against the stand-in, the Windows backend and the fake alike.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/platform.h"

namespace orvel::contract {

class FilesBench;      // contract/files_bench.h
class ProcessesBench;  // contract/processes_bench.h

enum class Facility { kFiles, kProcesses, kElevation, kCertificates, kHttps, kXml, kAddresses };

struct Implementation {
  std::string name;  // "StandIn", "Windows" or "Fake"
  std::function<std::unique_ptr<Platform>()> create;
  // Contract cases this implementation cannot hold, by "Suite.Case" name, each with its reason.
  std::map<std::string, std::string, std::less<>> cannot_hold;
  // The help beyond the seam that the cases of a facility need (a scratch folder, links, a test
  // child), made for a platform of this implementation; unset where it does not implement one.
  std::function<std::unique_ptr<FilesBench>(Platform&)> files_bench = nullptr;
  std::function<std::unique_ptr<ProcessesBench>(Platform&)> processes_bench = nullptr;

  // The reason this implementation cannot hold the case; nullptr when it holds it.
  const std::string* ReasonNotHeld(std::string_view suite_and_case) const {
    const auto found = cannot_hold.find(suite_and_case);
    return found == cannot_hold.end() ? nullptr : &found->second;
  }
  friend void PrintTo(const Implementation& implementation, std::ostream* os) {
    *os << implementation.name;
  }
};

// The implementations of a facility in this build: the system backend, and the fake where it
// implements the facility rather than scripting it.
std::vector<Implementation> ImplementationsOf(Facility facility);

// The backend of this build (defined by the backend's own implementation file).
Implementation SystemImplementation();

// A test title that names the implementation, for INSTANTIATE_TEST_SUITE_P. A table of cases
// crossed with the implementations names each test "<Implementation>_<Row>".
struct ImplementationName {
  std::string operator()(const ::testing::TestParamInfo<Implementation>& info) const {
    return info.param.name;
  }
};

// The reason the implementation cannot hold the running case, found under "Suite.Case" or
// "Suite.Case/Row" (the instantiation's prefix and the implementation's name left out);
// nullptr when it holds it.
const std::string* ReasonNotHeldHere(const Implementation& implementation);

// The implementations of the facility, each with every row.
template <typename Rows>
auto ImplementationsWithRows(Facility facility, const Rows& rows) {
  return ::testing::Combine(::testing::ValuesIn(ImplementationsOf(facility)),
                            ::testing::ValuesIn(rows));
}

// The title of a table's test: "<Implementation>_<Row>".
struct ImplementationAndRowName {
  template <typename Row>
  std::string operator()(const ::testing::TestParamInfo<std::tuple<Implementation, Row>>& info) {
    return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
  }
};

}  // namespace orvel::contract

// Skips the running case, with the reason, on an implementation that names it as not held.
#define ORVEL_SKIP_WHERE_NOT_HELD(implementation)                                            \
  do {                                                                                       \
    if (const std::string* reason_ = ::orvel::contract::ReasonNotHeldHere(implementation)) { \
      GTEST_SKIP() << *reason_;                                                              \
    }                                                                                        \
  } while (false)

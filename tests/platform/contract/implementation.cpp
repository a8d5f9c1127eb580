#include "contract/implementation.h"

#include "support/fake_platform.h"

namespace orvel::contract {
namespace {

// The facilities that the fake implements for real; the others it only scripts, or borrows
// from the system backend.
bool FakeImplements(Facility facility) { return facility == Facility::kFiles; }

Implementation FakeImplementation() {
  return {"Fake", [] { return std::make_unique<testing::FakePlatform>(); }, {}};
}

}  // namespace

std::vector<Implementation> ImplementationsOf(Facility facility) {
  std::vector<Implementation> implementations{SystemImplementation()};
  if (FakeImplements(facility)) implementations.push_back(FakeImplementation());
  return implementations;
}

const std::string* ReasonNotHeldHere(const Implementation& implementation) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string suite = info->test_suite_name();  // "Prefix/Suite" or "Suite"
  suite = suite.substr(suite.rfind('/') + 1);
  const std::string name = info->name();  // "Case/Parameter"
  const std::string test = name.substr(0, name.find('/'));
  if (const std::string* reason = implementation.ReasonNotHeld(suite + "." + test)) return reason;
  // A row of a table names itself after the implementation: "Case/StandIn_Row".
  const std::size_t row = name.find('_', test.size());
  if (row == std::string::npos) return nullptr;
  return implementation.ReasonNotHeld(suite + "." + test + "/" + name.substr(row + 1));
}

}  // namespace orvel::contract

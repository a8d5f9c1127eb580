// The fixtures of the contract suites: a case of a facility run against each implementation,
// and the same crossed with a table of rows, each test named "<Implementation>_<Row>". `Parts`
// is the facility's own set-up, made from the implementation.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "contract/implementation.h"

namespace orvel::contract {

template <typename Parts>
class ContractCase : public ::testing::TestWithParam<Implementation>, public Parts {
 protected:
  ContractCase() : Parts(GetParam()) {}
  void SetUp() override { ORVEL_SKIP_WHERE_NOT_HELD(GetParam()); }
};

template <typename Parts, typename Row>
class ContractTable : public ::testing::TestWithParam<std::tuple<Implementation, Row>>,
                      public Parts {
 protected:
  using Parameter = ::testing::WithParamInterface<std::tuple<Implementation, Row>>;
  ContractTable() : Parts(implementation()) {}
  void SetUp() override { ORVEL_SKIP_WHERE_NOT_HELD(implementation()); }
  // Static, so that the parts may be made from it before this object is.
  static const Implementation& implementation() { return std::get<0>(Parameter::GetParam()); }
  static const Row& row() { return std::get<1>(Parameter::GetParam()); }
};

}  // namespace orvel::contract

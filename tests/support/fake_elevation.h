// A scripted elevation prompt. Tests set the hook; an unset hook fails the call.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/failure.h"
#include "platform/processes.h"
#include "support/event_log.h"

namespace orvel::test_support {

class FakeElevation final : public Elevation {
 public:
  explicit FakeElevation(EventLog& log) : log_(log) {}
  std::function<std::unique_ptr<Process>(const std::string&, const std::string&)> start;
  bool is_administrator = false;
  // Called before the administrators check answers; throw from it to make the check fail.
  std::function<void()> on_is_administrator;

  std::unique_ptr<Process> StartElevated(const std::string& executable,
                                         const std::string& parameters) override {
    log_.Add("elevated start: " + parameters);
    if (!start) throw InvalidOperationFailure("no elevated process scripted");
    return start(executable, parameters);
  }
  bool IsAdministrator() override {
    if (on_is_administrator) on_is_administrator();
    return is_administrator;
  }

 private:
  EventLog& log_;
};

}  // namespace orvel::test_support

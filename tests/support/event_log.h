// One ordered record of what the fake platform was asked to do, shared by all its facilities.
#pragma once

#include <string>
#include <vector>

namespace orvel::test_support {

class EventLog {
 public:
  void Add(std::string event) { events_.push_back(std::move(event)); }
  const std::vector<std::string>& events() const { return events_; }
  bool Contains(const std::string& event) const;
  // Index of the first event equal to the text, or -1.
  int IndexOf(const std::string& event) const;
  // True when every event occurs, in this order (other events may lie between).
  bool ContainsInOrder(const std::vector<std::string>& sequence) const;
  void Clear() { events_.clear(); }

 private:
  std::vector<std::string> events_;
};

}  // namespace orvel::test_support

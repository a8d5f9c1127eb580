/*
 * Searches the recorded events by exact text, from the oldest to the newest.
 */
#include "support/event_log.h"

#include <algorithm>

namespace orvel::test_support {

bool EventLog::Contains(const std::string& event) const { return IndexOf(event) >= 0; }

int EventLog::IndexOf(const std::string& event) const {
  const auto found = std::find(events_.begin(), events_.end(), event);
  return found == events_.end() ? -1 : static_cast<int>(found - events_.begin());
}

bool EventLog::ContainsInOrder(const std::vector<std::string>& sequence) const {
  auto position = events_.begin();
  for (const auto& event : sequence) {
    position = std::find(position, events_.end(), event);
    if (position == events_.end()) return false;
    // Stepping past the match makes a repeated event need its own occurrence: a, a is not found in
    // a, b. An empty sequence is always found.
    ++position;
  }
  return true;
}

}  // namespace orvel::test_support

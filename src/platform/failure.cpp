/*
 * Builds the message, the attached failure and the extra fields of the failure kinds declared with
 * constructors of their own.
 */
#include "platform/failure.h"

#include <utility>

namespace orvel {

Failure::Failure(std::string message, std::exception_ptr inner)
    : message_(std::move(message)), inner_(std::move(inner)) {}

ArgumentFailure::ArgumentFailure(std::string parameter_name, const std::string& message)
    : Failure(message + " (Parameter '" + parameter_name + "')"),
      parameter_name_(std::move(parameter_name)) {}

PlatformFailure::PlatformFailure(std::int32_t error_code, std::string message)
    : Failure(std::move(message)), error_code_(error_code) {}

AggregateFailure::AggregateFailure(std::vector<std::exception_ptr> failures)
    : AggregateFailure("One or more errors occurred.", std::move(failures)) {}

// The first failure also becomes the inner one, null for an empty list. The base is initialised
// before failures_, so the list is read before it is moved.
AggregateFailure::AggregateFailure(std::string message, std::vector<std::exception_ptr> failures)
    : Failure(std::move(message), failures.empty() ? nullptr : failures.front()),
      failures_(std::move(failures)) {}

}  // namespace orvel

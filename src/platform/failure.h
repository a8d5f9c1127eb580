// The failure kinds of the installer. Handlers select by kind, and a kind includes every
// narrower kind derived from it.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace orvel {

class Failure : public std::exception {
 public:
  explicit Failure(std::string message, std::exception_ptr inner = nullptr);
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& message() const { return message_; }
  // The failure attached to this one, or null.
  const std::exception_ptr& inner() const { return inner_; }

 private:
  std::string message_;
  std::exception_ptr inner_;
};

#define ORVEL_FAILURE_KIND(Name, Base) \
  class Name : public Base {           \
   public:                             \
    using Base::Base;                  \
  };

ORVEL_FAILURE_KIND(InvalidOperationFailure, Failure)
ORVEL_FAILURE_KIND(TimeoutFailure, Failure)
ORVEL_FAILURE_KIND(CryptographicFailure, Failure)
ORVEL_FAILURE_KIND(InputOutputFailure, Failure)
ORVEL_FAILURE_KIND(FileNotFoundFailure, InputOutputFailure)
ORVEL_FAILURE_KIND(DirectoryNotFoundFailure, InputOutputFailure)
ORVEL_FAILURE_KIND(EndOfStreamFailure, InputOutputFailure)
ORVEL_FAILURE_KIND(PathTooLongFailure, InputOutputFailure)
ORVEL_FAILURE_KIND(SharingViolationFailure, InputOutputFailure)
ORVEL_FAILURE_KIND(NotSupportedFailure, Failure)
ORVEL_FAILURE_KIND(AccessDeniedFailure, Failure)
ORVEL_FAILURE_KIND(SecurityFailure, Failure)
ORVEL_FAILURE_KIND(ConnectionFailure, Failure)
ORVEL_FAILURE_KIND(HttpTimeoutFailure, Failure)
ORVEL_FAILURE_KIND(XmlFailure, Failure)

#undef ORVEL_FAILURE_KIND

// A bad argument; the message names the parameter.
class ArgumentFailure : public Failure {
 public:
  ArgumentFailure(std::string parameter_name, const std::string& message);
  const std::string& parameter_name() const { return parameter_name_; }

 private:
  std::string parameter_name_;
};

// A failure reported by the operating system, with its Windows error code.
class PlatformFailure : public Failure {
 public:
  PlatformFailure(std::int32_t error_code, std::string message);
  std::int32_t error_code() const { return error_code_; }

 private:
  std::int32_t error_code_;
};

// Several failures raised together, in the order they happened.
class AggregateFailure : public Failure {
 public:
  explicit AggregateFailure(std::vector<std::exception_ptr> failures);
  AggregateFailure(std::string message, std::vector<std::exception_ptr> failures);
  const std::vector<std::exception_ptr>& failures() const { return failures_; }

 private:
  std::vector<std::exception_ptr> failures_;
};

// Windows error codes that the installer reads.
inline constexpr std::int32_t kErrorCancelled = 1223;
inline constexpr std::int32_t kErrorCallNotImplemented = 120;

}  // namespace orvel

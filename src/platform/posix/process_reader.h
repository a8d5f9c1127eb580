// The reader of one redirected stream: a background thread drains the pipe into a text.
#pragma once

#include <exception>
#include <string>
#include <thread>

#include "platform/posix/process_descriptor.h"
#include "platform/processes.h"

namespace orvel::posix {

class PipeReader final : public StreamReader {
 public:
  // Starts draining the program's end of the pipe at once.
  PipeReader(Descriptor pipe, std::string stream_name);
  PipeReader(const PipeReader&) = delete;
  PipeReader& operator=(const PipeReader&) = delete;
  // A read still going on is cancelled; the pipe is closed and the text dropped.
  ~PipeReader() override;

  std::string WaitForText() override;

 private:
  void Drain();

  Descriptor pipe_;
  Descriptor cancel_;  // an eventfd that wakes the drain to stop it
  std::string stream_name_;
  std::string text_;
  std::exception_ptr failure_;
  std::thread thread_;
};

}  // namespace orvel::posix

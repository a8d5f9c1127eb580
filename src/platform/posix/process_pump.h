// The background worker that drains the redirected streams of every child to their ends.
#pragma once

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/file_descriptor.h"
#include "platform/processes.h"

namespace orvel::posix {

// One thread polls every pipe handed to it and collects each pipe's text, so that starting a
// reader costs no thread of its own. Readers keep the pump alive while they exist.
class StreamPump {
 public:
  StreamPump();
  StreamPump(const StreamPump&) = delete;
  StreamPump& operator=(const StreamPump&) = delete;
  ~StreamPump();

  // Starts draining the program's end of a pipe. Releasing the reader before the text is
  // complete closes that end and drops the text.
  static std::unique_ptr<StreamReader> Read(const std::shared_ptr<StreamPump>& pump,
                                            Descriptor pipe, std::string stream_name);

 private:
  struct Stream {
    Descriptor pipe;
    std::string name;
    std::string text;  // written by the pump alone until `finished`
    std::exception_ptr failure;
    bool finished = false;
    bool cancelled = false;
  };
  class Reader;

  void Add(const std::shared_ptr<Stream>& stream);
  std::string Await(Stream& stream);
  void Cancel(Stream& stream);
  void Wake();
  void Run();
  // Reads what the pipe holds now; false once the stream has ended.
  static bool Drain(Stream& stream);
  // Under the lock: closes the stream's pipe and tells its reader.
  void FinishLocked(Stream& stream);

  std::mutex mutex_;
  std::condition_variable finished_;
  std::vector<std::shared_ptr<Stream>> streams_;
  bool stopping_ = false;
  Descriptor wake_;  // an eventfd that interrupts the poll when the set of streams changes
  std::thread thread_;
};

}  // namespace orvel::posix

// What the processes cases need beyond the seam: a test child that each implementation starts
// its own way, and a look at whether a process still runs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace orvel::contract {

class ProcessesBench {
 public:
  virtual ~ProcessesBench() = default;

  struct Command {
    std::string executable;
    std::string command_line;
  };
  // A child that does its steps in order:
  //   out:N / err:N   writes N bytes ('o' or 'e') to the output or error stream
  //   sleep:MS        waits that long
  //   spawn:FILE      starts a process of its own that sleeps a minute and holds none of the
  //                   child's streams, and writes its id to FILE
  //   exit:CODE       ends with that exit code
  virtual Command Child(const std::vector<std::string>& steps) = 0;
  // Whether the process with this id runs; one that ended and waits for its parent has ended.
  virtual bool IsRunning(std::uint32_t id) = 0;
};

std::unique_ptr<ProcessesBench> MakeSystemProcessesBench(Platform& platform);

}  // namespace orvel::contract

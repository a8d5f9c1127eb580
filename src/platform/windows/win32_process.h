// A started Windows process: its handle, its id, the program's ends of its redirected output
// and error pipes, and the job that holds it and what it starts (neither for a process started
// through the shell).
#pragma once

#include <memory>

#include "platform/processes.h"
#include "platform/windows/owned.h"

namespace orvel::windows {

class Win32Process final : public Process {
 public:
  Win32Process(UniqueHandle process, UniqueHandle output, UniqueHandle error,
               UniqueHandle job = nullptr);

  bool WaitForExit(std::chrono::milliseconds timeout) override;
  bool HasExited() override;
  std::int32_t ExitCode() override;
  std::unique_ptr<StreamReader> ReadOutputToEnd() override;
  std::unique_ptr<StreamReader> ReadErrorToEnd() override;

  HANDLE handle() const { return process_.get(); }
  DWORD id() const { return id_; }
  // Null when no job of the program's holds the process. Closing it ends nothing.
  HANDLE job() const { return job_.get(); }

 private:
  UniqueHandle process_;
  DWORD id_;
  UniqueHandle output_;
  UniqueHandle error_;
  UniqueHandle job_;
};

}  // namespace orvel::windows

#include "platform/windows/pipe_reader.h"

#include <atomic>
#include <exception>
#include <string>
#include <thread>

#include "platform/windows/windows_failure.h"

namespace orvel::windows {
namespace {

class PipeReader final : public StreamReader {
 public:
  explicit PipeReader(UniqueHandle pipe)
      : pipe_(std::move(pipe)), thread_([this] {
          ReadToEnd();
          finished_ = true;
        }) {}

  ~PipeReader() override {
    if (thread_.joinable()) {
      cancelled_ = true;
      // A read that begins just after a cancel would wait for the writers, so the cancel is
      // repeated until the reader has stopped.
      while (!finished_) {
        CancelIoEx(pipe_.get(), nullptr);
        Sleep(1);
      }
      thread_.join();
    }
  }

  std::string WaitForText() override {
    if (thread_.joinable()) thread_.join();
    if (failure_) std::rethrow_exception(failure_);
    return std::move(text_);
  }

 private:
  void ReadToEnd() {
    char buffer[4096];
    while (!cancelled_) {
      DWORD got = 0;
      if (!ReadFile(pipe_.get(), buffer, sizeof buffer, &got, nullptr)) {
        const DWORD error = GetLastError();
        // Every writing end closed: the end of the stream.
        if (error == ERROR_BROKEN_PIPE || error == ERROR_OPERATION_ABORTED) return;
        try {
          ThrowFileError(error, "pipe");
        } catch (...) {
          failure_ = std::current_exception();
        }
        return;
      }
      text_.append(buffer, got);
    }
  }

  UniqueHandle pipe_;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> finished_{false};
  std::string text_;
  std::exception_ptr failure_;
  std::thread thread_;  // last, so that it starts once everything it uses is made
};

}  // namespace

std::unique_ptr<StreamReader> StartPipeReader(UniqueHandle pipe) {
  return std::make_unique<PipeReader>(std::move(pipe));
}

}  // namespace orvel::windows

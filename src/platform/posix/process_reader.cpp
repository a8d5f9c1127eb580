/*
 * Drains one pipe on a thread of its own, so that the child does not block on a full pipe while
 * the owner is busy elsewhere. The text and the failure belong to that thread until a join hands
 * them over, either in the wait or in the destructor. An eventfd polled beside the pipe lets the
 * destructor stop a drain whose pipe stays silent.
 */
#include "platform/posix/process_reader.h"

#include <poll.h>
#include <sys/eventfd.h>

#include <array>
#include <cerrno>
#include <cstdint>

#include "platform/posix/errno_failure.h"

namespace orvel::posix {

PipeReader::PipeReader(Descriptor pipe, std::string stream_name)
    : pipe_(std::move(pipe)),
      cancel_(eventfd(0, EFD_CLOEXEC)),
      stream_name_(std::move(stream_name)) {
  if (!cancel_.valid()) ThrowErrno(errno, stream_name_);
  // Started last, because the drain uses the pipe, the eventfd and the name at once.
  thread_ = std::thread([this] { Drain(); });
}

PipeReader::~PipeReader() {
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    // Only a full counter can refuse this, and then the drain is already woken.
    [[maybe_unused]] const ssize_t written = write(cancel_.get(), &one, sizeof one);
    thread_.join();
  }
}

std::string PipeReader::WaitForText() {
  if (thread_.joinable()) thread_.join();
  if (failure_) std::rethrow_exception(failure_);
  return std::move(text_);
}

void PipeReader::Drain() {
  try {
    std::array<char, 65536> buffer;
    std::array<pollfd, 2> waits = {pollfd{pipe_.get(), POLLIN, 0},
                                   pollfd{cancel_.get(), POLLIN, 0}};
    while (true) {
      if (poll(waits.data(), waits.size(), -1) < 0) {
        if (errno == EINTR) continue;
        ThrowErrno(errno, stream_name_);
      }
      // Looked at before the pipe, so that a child that keeps writing cannot hold up the
      // destructor.
      if (waits[1].revents != 0) return;
      if (waits[0].revents == 0) continue;
      // A hang-up without data also sets revents, and the read then returns 0, which ends the
      // drain.
      const ssize_t got = read(pipe_.get(), buffer.data(), buffer.size());
      if (got == 0) return;
      if (got < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        ThrowErrno(errno, stream_name_);
      }
      text_.append(buffer.data(), static_cast<std::size_t>(got));
    }
  } catch (...) {
    // An exception leaving the thread's function would end the program, so it is kept for the
    // waiting caller.
    failure_ = std::current_exception();
  }
}

}  // namespace orvel::posix

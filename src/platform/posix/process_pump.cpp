/*
 * Collects the text of several pipes on one background thread, so a child does not block on a full
 * pipe while its starter does other work. Read registers a Stream and wakes the thread; Run polls
 * the pipes, Drain appends what arrives, and FinishLocked releases whoever waits in Await or
 * Cancel. mutex_ guards the list and the flags; a registered stream's text and pipe belong to the
 * pump thread until finished is set.
 */
#include "platform/posix/process_pump.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>

#include "platform/posix/errno_failure.h"

namespace orvel::posix {

// Holds the pump, so its thread runs as long as a reader exists; dropping a reader cancels its
// stream.
class StreamPump::Reader final : public StreamReader {
 public:
  Reader(std::shared_ptr<StreamPump> pump, std::shared_ptr<Stream> stream)
      : pump_(std::move(pump)), stream_(std::move(stream)) {}
  ~Reader() override { pump_->Cancel(*stream_); }
  std::string WaitForText() override { return pump_->Await(*stream_); }

 private:
  std::shared_ptr<StreamPump> pump_;
  std::shared_ptr<Stream> stream_;
};

StreamPump::StreamPump() : wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (!wake_.valid()) ThrowErrno(errno, "stream pump");
  thread_ = std::thread([this] { Run(); });
}

StreamPump::~StreamPump() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  Wake();
  thread_.join();
}

std::unique_ptr<StreamReader> StreamPump::Read(const std::shared_ptr<StreamPump>& pump,
                                               Descriptor pipe, std::string stream_name) {
  auto stream = std::make_shared<Stream>();
  stream->pipe = std::move(pipe);
  stream->name = std::move(stream_name);
  pump->Add(stream);
  return std::make_unique<Reader>(pump, std::move(stream));
}

void StreamPump::Add(const std::shared_ptr<Stream>& stream) {
  {
    const std::lock_guard lock(mutex_);
    streams_.push_back(stream);
  }
  // The thread may be sleeping in poll on the old list; waking it makes it take the new stream in.
  Wake();
}

std::string StreamPump::Await(Stream& stream) {
  std::unique_lock lock(mutex_);
  finished_.wait(lock, [&] { return stream.finished; });
  // A failure replaces the text, even what was read before it.
  if (stream.failure) std::rethrow_exception(stream.failure);
  return std::move(stream.text);
}

void StreamPump::Cancel(Stream& stream) {
  std::unique_lock lock(mutex_);
  if (stream.finished) return;
  stream.cancelled = true;
  lock.unlock();
  Wake();
  lock.lock();
  // The pump closes the pipe itself, so it never polls a descriptor that was reused.
  finished_.wait(lock, [&] { return stream.finished; });
}

void StreamPump::Wake() {
  const std::uint64_t one = 1;
  // Only a full counter can refuse this, and then the pump is already woken.
  [[maybe_unused]] const ssize_t written = write(wake_.get(), &one, sizeof one);
}

// Call with mutex_ held: the waiters test finished under it and could otherwise miss the
// notification.
void StreamPump::FinishLocked(Stream& stream) {
  stream.pipe.Reset(-1);
  stream.finished = true;
  finished_.notify_all();
}

bool StreamPump::Drain(Stream& stream) {
  try {
    std::array<char, 65536> buffer;
    const ssize_t got = read(stream.pipe.get(), buffer.data(), buffer.size());
    if (got > 0) {
      stream.text.append(buffer.data(), static_cast<std::size_t>(got));
      return true;
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (got < 0) ThrowErrno(errno, stream.name);
  } catch (...) {
    // An exception leaving the thread would end the program, so it is kept for Await to rethrow.
    stream.failure = std::current_exception();
  }
  return false;
}

void StreamPump::Run() {
  std::vector<std::shared_ptr<Stream>> watched;
  std::vector<pollfd> waits;
  while (true) {
    {
      const std::lock_guard lock(mutex_);
      if (stopping_) break;
      for (const auto& stream : streams_) {
        if (stream->cancelled) FinishLocked(*stream);
      }
      std::erase_if(streams_, [](const auto& stream) { return stream->finished; });
      // Polling and reading use this copy, so the lock is free meanwhile and the streams stay
      // alive.
      watched = streams_;
    }
    waits.assign(1, pollfd{wake_.get(), POLLIN, 0});
    for (const auto& stream : watched) waits.push_back(pollfd{stream->pipe.get(), POLLIN, 0});
    if (poll(waits.data(), waits.size(), -1) < 0) continue;  // EINTR; nothing else can fail
    // Reading resets the counter; otherwise the next poll would return at once.
    if (waits[0].revents != 0) {
      std::uint64_t count = 0;
      [[maybe_unused]] const ssize_t got = read(wake_.get(), &count, sizeof count);
    }
    for (std::size_t i = 0; i < watched.size(); ++i) {
      // Entry 0 is the wake descriptor, so stream i has entry i + 1.
      if (waits[i + 1].revents == 0 || Drain(*watched[i])) continue;
      const std::lock_guard lock(mutex_);
      FinishLocked(*watched[i]);
    }
  }
  const std::lock_guard lock(mutex_);
  // Streams still registered at the stop are finished too, so that no waiter is left blocked.
  for (const auto& stream : streams_) FinishLocked(*stream);
  streams_.clear();
}

}  // namespace orvel::posix

/*
 * Moves a fixed ring of sample buffers between a background thread and the caller. The thread
 * fills free chunks with `read_` and empties filtered ones with `write_`, while the caller takes
 * each read chunk with Next and returns it with Done. One mutex and one condition variable guard
 * every chunk's state and the thread's positions, and each side waits on `changed_` for the state
 * it needs. The caller alternates Next and Done, then calls Finish; a recorded failure stops the
 * thread and is rethrown by Next or Finish.
 */
#include "io/chunk_pipeline.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "base/host_error.h"

namespace sonquet::host {

template <typename Sample>
BasicChunkPipeline<Sample>::BasicChunkPipeline(Read read, Write write, int32_t channels, int64_t chunkFrames)
    : read_(std::move(read)), write_(std::move(write)), channels_(channels),
      chunkFrames_(chunkFrames) {
  // Dividing instead of multiplying keeps chunkFrames * channels from overflowing: for 16-bit
  // samples kMostChunkSamples is 16M, so stereo allows up to 8M frames.
  if (chunkFrames <= 0 || channels <= 0 || chunkFrames > kMostChunkSamples / channels) {
    throw std::invalid_argument("ChunkPipeline: chunks of 1 to kMostChunkSamples samples");
  }
  const int64_t chunkSamples = chunkFrames * channels;
  const int64_t chunkBytes = chunkSamples * static_cast<int64_t>(sizeof(Sample));
  // The ring is kMostBytes divided by a chunk's size, clamped to 2..kMostChunks: 4096 stereo
  // 16-bit frames (16 KiB) give 4096, clamped to 16, and a 32 MiB chunk gives 2.
  chunks_.resize(static_cast<size_t>(std::clamp<int64_t>(kMostBytes / chunkBytes, 2, kMostChunks)));
  for (Chunk& chunk : chunks_) chunk.samples.resize(static_cast<size_t>(chunkSamples));
  // The thread takes no signals: the main thread's handlers record them.
  // But SIGPIPE, which goes to the thread whose write met a closed pipe:
  // blocked, it would never be seen, and the run would end as a plain failure.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  sigdelset(&all, SIGPIPE);
  // The new thread inherits this mask, and the caller's own mask is restored on both the success
  // and the failure path.
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  try {
    thread_ = std::thread(&BasicChunkPipeline::Run, this);
  } catch (const std::system_error& error) {
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    throw RuntimeFailure(std::string("cannot start the thread that reads and writes: ") +
                         error.code().message());
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

template <typename Sample>
BasicChunkPipeline<Sample>::~BasicChunkPipeline() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

template <typename Sample>
std::span<Sample> BasicChunkPipeline<Sample>::Next() {
  std::unique_lock lock(mutex_);
  Chunk& chunk = chunks_[filtering_];
  // A failure wins even when the chunk is ready, because ThrowIfFailed runs after either
  // condition.
  changed_.wait(lock, [&] { return chunk.state == State::kRead || failure_; });
  ThrowIfFailed();
  return std::span<Sample>(chunk.samples).first(static_cast<size_t>(chunk.frames * channels_));
}

template <typename Sample>
void BasicChunkPipeline<Sample>::Done() {
  {
    const std::lock_guard lock(mutex_);
    chunks_[filtering_].state = State::kFiltered;
  }
  changed_.notify_all();
  // Only the caller's thread touches filtering_, so it is advanced outside the lock.
  filtering_ = (filtering_ + 1) % static_cast<int>(chunks_.size());
}

template <typename Sample>
void BasicChunkPipeline<Sample>::Finish() {
  std::unique_lock lock(mutex_);
  // This also holds before any chunk was taken, when both positions are still 0.
  changed_.wait(lock, [&] { return writing_ == filtering_ || failure_; });
  ThrowIfFailed();
}

template <typename Sample>
void BasicChunkPipeline<Sample>::ThrowIfFailed() const {
  if (failure_) std::rethrow_exception(failure_);
}

template <typename Sample>
void BasicChunkPipeline<Sample>::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // Writing first: it frees chunks for both the caller and the reading.
    changed_.wait(lock, [&] {
      // A filtered chunk at writing_ is written before any read, and reading stops once an empty
      // chunk has marked the end.
      return stopping_ || chunks_[writing_].state == State::kFiltered ||
             (!inputEnded_ && chunks_[reading_].state == State::kFree);
    });
    if (stopping_) return;
    const bool ok = chunks_[writing_].state == State::kFiltered ? WriteNext() : ReadNext();
    changed_.notify_all();
    if (!ok) return;
  }
}

template <typename Sample>
bool BasicChunkPipeline<Sample>::WriteNext() {
  Chunk& chunk = chunks_[writing_];
  // The lock is dropped for the call so the caller keeps working; the chunk stays kFiltered, so
  // neither side reuses it meanwhile.
  mutex_.unlock();
  try {
    write_(chunk.samples.data(), chunk.frames);
  } catch (...) {
    mutex_.lock();
    failure_ = std::current_exception();
    return false;
  }
  mutex_.lock();
  chunk.state = State::kFree;
  writing_ = (writing_ + 1) % static_cast<int>(chunks_.size());
  return true;
}

template <typename Sample>
bool BasicChunkPipeline<Sample>::ReadNext() {
  Chunk& chunk = chunks_[reading_];
  mutex_.unlock();
  int64_t frames = 0;
  try {
    frames = read_(chunk.samples.data(), chunkFrames_);
  } catch (...) {
    mutex_.lock();
    failure_ = std::current_exception();
    return false;
  }
  mutex_.lock();
  chunk.frames = frames;
  chunk.state = State::kRead;
  // The empty chunk that marks the end goes to the caller like any other.
  if (frames == 0) inputEnded_ = true;
  reading_ = (reading_ + 1) % static_cast<int>(chunks_.size());
  return true;
}

template class BasicChunkPipeline<int16_t>;
template class BasicChunkPipeline<int32_t>;

}  // namespace sonquet::host

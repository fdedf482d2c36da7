#pragma once
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace sonquet::host {

// Runs a stream of interleaved frames through the caller a chunk at a time,
// with the reading and the writing done by a thread of its own, so that both
// overlap the filtering on the caller's thread.
//
// The chunks form a ring: read, then filtered by the caller, then written,
// then free to read into again. A failure to read or write (an exception from
// `read` or `write`) is thrown by the caller's next call. `read` and `write`
// run on the pipeline's thread, one at a time, until Finish returns or the
// pipeline is destroyed.
//
// The ring holds at most kMostBytes: large chunks make it shorter, down to
// two, which bounds a chunk to half of it. Samples are 16-bit, or 24-bit
// held in 32 bits, which halves the samples a chunk holds.
template <typename Sample>
class BasicChunkPipeline {
 public:
  static constexpr int64_t kMostBytes = int64_t{64} << 20;
  static constexpr int64_t kMostChunkSamples = kMostBytes / 2 / static_cast<int64_t>(sizeof(Sample));

  // Fills up to `frames` frames; returns how many, 0 at the end.
  using Read = std::function<int64_t(Sample* samples, int64_t frames)>;
  using Write = std::function<void(const Sample* samples, int64_t frames)>;

  // `chunkFrames` x `channels` is at most kMostChunkSamples.
  BasicChunkPipeline(Read read, Write write, int32_t channels, int64_t chunkFrames);
  // Stops after the read or write in progress; what was not written is
  // dropped.
  ~BasicChunkPipeline();
  BasicChunkPipeline(const BasicChunkPipeline&) = delete;
  BasicChunkPipeline& operator=(const BasicChunkPipeline&) = delete;

  // The next chunk of the input, whole frames, to filter in place; empty at
  // the end of the input.
  std::span<Sample> Next();
  // Hands back the chunk from Next, to be written.
  void Done();
  // Returns once every chunk handed back has been written.
  void Finish();

 private:
  enum class State { kFree, kRead, kFiltered };
  struct Chunk {
    std::vector<Sample> samples;
    int64_t frames = 0;
    State state = State::kFree;
  };

  void Run();
  bool WriteNext();  // with mutex_ held; false when the failure was recorded
  bool ReadNext();
  void ThrowIfFailed() const;

  // Enough chunks to ride out a write that holds the thread for
  // milliseconds (starting the system's write-out can), where they fit.
  static constexpr int kMostChunks = 16;

  Read read_;
  Write write_;
  int32_t channels_;
  int64_t chunkFrames_;
  std::vector<Chunk> chunks_;
  int filtering_ = 0;  // the caller's position in the ring
  // The thread's positions and count.
  int reading_ = 0;
  int writing_ = 0;

  std::mutex mutex_;
  std::condition_variable changed_;
  bool inputEnded_ = false;
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::thread thread_;
};

using ChunkPipeline = BasicChunkPipeline<int16_t>;
using ChunkPipeline24 = BasicChunkPipeline<int32_t>;

extern template class BasicChunkPipeline<int16_t>;
extern template class BasicChunkPipeline<int32_t>;

}  // namespace sonquet::host

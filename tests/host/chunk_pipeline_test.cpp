// The host's read-filter-write pipeline with a counting source and a
// recording sink: every frame passes once and in order however the two
// threads interleave, failures on the pipeline's thread reach the caller, and
// a caller that stops early is not kept waiting.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <thread>
#include <vector>

#include "io/chunk_pipeline.h"

namespace sonquet::host {
namespace {

constexpr int32_t kChannels = 2;
constexpr int64_t kChunkFrames = 5;

// Frames numbered from 0, both channels of frame n holding n (mod 2^15), in
// reads of `readFrames` (at most the chunk).
struct CountingSource {
  int64_t total;
  int64_t readFrames = kChunkFrames;
  int64_t next = 0;
  int64_t failAtFrame = -1;  // throw when a read would start here

  int64_t operator()(int16_t* samples, int64_t frames) {
    if (next == failAtFrame) throw std::runtime_error("read failed");
    const int64_t count = std::min({frames, readFrames, total - next});
    for (int64_t i = 0; i < count; ++i, ++next) {
      for (int ch = 0; ch < kChannels; ++ch) {
        samples[i * kChannels + ch] = static_cast<int16_t>(next % 32768);
      }
    }
    return count;
  }
};

// Runs the caller's side: negates every sample, as a filter that touches each
// one.
void RunThrough(ChunkPipeline& pipeline) {
  for (std::span<int16_t> chunk; !(chunk = pipeline.Next()).empty();) {
    EXPECT_EQ(chunk.size() % kChannels, 0u);
    for (int16_t& s : chunk) s = static_cast<int16_t>(-s);
    pipeline.Done();
  }
  pipeline.Finish();
}

TEST(ChunkPipeline, EveryFramePassesOnceInOrder) {
  // Short reads and a slow sink, so the ring fills and the caller waits; and
  // a fast sink, so the pipeline's thread waits instead.
  for (const bool slowSink : {false, true}) {
    for (const int64_t readFrames : {int64_t{1}, int64_t{3}, kChunkFrames}) {
      SCOPED_TRACE(testing::Message() << "slow sink " << slowSink << ", reads of " << readFrames);
      CountingSource source{1000, readFrames};
      std::vector<int16_t> written;
      ChunkPipeline pipeline(
          std::ref(source),
          [&](const int16_t* samples, int64_t frames) {
            if (slowSink) std::this_thread::sleep_for(std::chrono::microseconds(50));
            written.insert(written.end(), samples, samples + frames * kChannels);
          },
          kChannels, kChunkFrames);
      RunThrough(pipeline);

      ASSERT_EQ(written.size(), 1000u * kChannels);
      for (std::size_t i = 0; i < written.size(); ++i) {
        ASSERT_EQ(written[i], -static_cast<int16_t>(i / kChannels)) << "sample " << i;
      }
    }
  }
}

TEST(ChunkPipeline, EmptyInputWritesNothing) {
  CountingSource source{0};
  int writes = 0;
  ChunkPipeline pipeline(std::ref(source), [&](const int16_t*, int64_t) { ++writes; }, kChannels,
                         kChunkFrames);
  EXPECT_TRUE(pipeline.Next().empty());
  pipeline.Finish();
  EXPECT_EQ(writes, 0);
}

TEST(ChunkPipeline, FailuresOnItsThreadReachTheCaller) {
  {
    CountingSource source{1000};
    source.failAtFrame = 500;
    ChunkPipeline pipeline(std::ref(source), [](const int16_t*, int64_t) {}, kChannels,
                           kChunkFrames);
    EXPECT_THROW(RunThrough(pipeline), std::runtime_error);
  }
  {
    CountingSource source{1000};
    int64_t writtenFrames = 0;
    ChunkPipeline pipeline(
        std::ref(source),
        [&](const int16_t*, int64_t frames) {
          if (writtenFrames >= 500) throw std::runtime_error("write failed");
          writtenFrames += frames;
        },
        kChannels, kChunkFrames);
    EXPECT_THROW(RunThrough(pipeline), std::runtime_error);
  }
  {
    // A failure on the last chunk surfaces in Finish.
    CountingSource source{10};
    ChunkPipeline pipeline(
        std::ref(source), [](const int16_t*, int64_t) { throw std::runtime_error("disk full"); },
        kChannels, kChunkFrames);
    EXPECT_THROW(RunThrough(pipeline), std::runtime_error);
  }
}

TEST(ChunkPipeline, StoppingEarlyNeitherWaitsForTheRestNorWritesIt) {
  CountingSource source{1'000'000};
  int64_t writtenFrames = 0;
  {
    ChunkPipeline pipeline(std::ref(source),
                           [&](const int16_t*, int64_t frames) { writtenFrames += frames; },
                           kChannels, kChunkFrames);
    for (int i = 0; i < 3; ++i) {
      ASSERT_FALSE(pipeline.Next().empty());
      pipeline.Done();
    }
  }  // as on an interruption: destroyed without Finish
  EXPECT_LE(writtenFrames, 3 * kChunkFrames);
  EXPECT_LT(source.next, 1'000'000);
}

}  // namespace
}  // namespace sonquet::host

// Drives both modules through their descriptors with random call sequences,
// as hosts make them: parameters changed every few blocks, init and quit at
// any point, every block size, rate, sample width and channel count. Checks
// at every call what a host relies on. SONQUET_VALIDATOR_SEQUENCES and
// SONQUET_VALIDATOR_SEED choose the amount and the first seed (docs/reliability.md).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "load_time_state.h"
#include "sonquet/plugin/entry_point.h"
#include "sonquet/plugin/library_state.h"
#include "temp_registry.h"

namespace sonquet::plugin {
namespace {

// Frequency, gain and type are written straight into the shared parameters. The q is kept apart
// because the host writes it through Variable Filters' privateData.
struct SetParams {
  int32_t frequency;
  int32_t gain;
  int32_t type;
};
struct SetQ {
  double q;
};
struct Init {
  int module;
};
struct Quit {};
// contentSeed alone decides the buffer's bytes, so the whole, split and repeated runs all filter
// the same input.
struct Process {
  int module;
  int32_t frames;
  int32_t channels;
  int32_t bits;
  int32_t rate;
  uint32_t contentSeed;
  std::vector<int32_t> blocks;  // a split of frames, for the split run
};
using Call = std::variant<SetParams, SetQ, Init, Quit, Process>;

// An unset or empty variable gives the fallback. Text that is not a number gives strtoull's 0, and
// a sequences value of 0 then runs no sequences.
uint64_t EnvOr(const char* name, uint64_t fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : fallback;
}

// Picks uniformly among the given values. The list must not be empty, because size() - 1 would
// wrap.
template <class T>
T Pick(std::mt19937& rng, std::initializer_list<T> values) {
  std::uniform_int_distribution<size_t> index(0, values.size() - 1);
  return *(values.begin() + index(rng));
}

int32_t Between(std::mt19937& rng, int32_t low, int32_t high) {
  return std::uniform_int_distribution<int32_t>(low, high)(rng);
}

// One draw in three is a plain value in [0.01, 200). The rest come from the edge cases: zeros of
// both signs, negatives, infinities, NaN, a denormal and the largest double.
double RandomQ(std::mt19937& rng) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  if (Between(rng, 0, 2) == 0) return std::uniform_real_distribution<double>(0.01, 200.0)(rng);
  return Pick<double>(rng, {0.0, -0.0, -1.0, -kInf, kInf, std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::denorm_min(), 1e-300, 0.0999, 0.1, 0.7071,
                            1.0, 100.0, 1e6, std::numeric_limits<double>::max()});
}

// Each block is one of the listed sizes plus 0 to 64, and the last one is cut to what remains. For
// example, 576 frames with picks 31+0 and then 575+64 gives {31, 545}. Zero or negative frames
// give an empty split.
std::vector<int32_t> RandomSplit(std::mt19937& rng, int32_t frames) {
  std::vector<int32_t> blocks;
  while (frames > 0) {
    const int32_t block = std::min(frames, Pick<int32_t>(rng, {1, 2, 31, 32, 575, 576, 577})
                                               + Between(rng, 0, 64));
    blocks.push_back(block);
    frames -= block;
  }
  return blocks;
}

// Frame counts include zero, negatives and INT32_MIN. Three calls in four use 16 bits with 1 or 2
// channels. The rest take any width from 8 to 32 and 0 to 3 channels, which can land on the
// filtered format again.
Process RandomProcess(std::mt19937& rng, int module, int32_t rate) {
  Process p{};
  p.module = module;
  p.frames = Pick<int32_t>(rng, {0, 1, 31, 32, 575, 576, 577, 1024, 4096, -1, -576,
                                 std::numeric_limits<int32_t>::min()});
  // Mostly the format that is filtered, so the filters get exercised.
  const bool supported = Between(rng, 0, 3) != 0;
  p.bits = supported ? 16 : Pick<int32_t>(rng, {8, 16, 24, 32});
  p.channels = supported ? Between(rng, 1, 2) : Between(rng, 0, 3);
  p.rate = rate;
  p.contentSeed = static_cast<uint32_t>(rng());
  p.blocks = RandomSplit(rng, p.frames);
  return p;
}

// The calls depend only on the seed, and the repeated run relies on that. Each step is a parameter
// change (1/10), a q change (1/10), an init or quit (1/10, init one time in three), a module and
// rate change (1/10) or a process call (6/10).
std::vector<Call> RandomSequence(uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<Call> calls;
  const int length = Between(rng, 10, 60);
  int module = Between(rng, 0, 1);
  int32_t rate = 44100;
  for (int i = 0; i < length; ++i) {
    switch (Between(rng, 0, 9)) {
      case 0:
        calls.push_back(SetParams{Between(rng, 1, 30000), Between(rng, -60, 60), Between(rng, -2, 9)});
        break;
      case 1:
        calls.push_back(SetQ{RandomQ(rng)});
        break;
      case 2:
        if (Between(rng, 0, 2) == 0) {
          calls.push_back(Init{Between(rng, 0, 1)});
        } else {
          calls.push_back(Quit{});
        }
        break;
      case 3:
        // Adds no call. The module and rate hold for the process calls that follow until the next
        // change, and the rate may be 0 or negative.
        module = Between(rng, 0, 1);
        rate = Pick<int32_t>(rng, {0, -44100, 8000, 11025, 22050, 32000, 44100, 48000, 96000, 192000,
                                   Between(rng, 8000, 192000)});
        break;
      default:
        calls.push_back(RandomProcess(rng, module, rate));
        break;
    }
  }
  return calls;
}

// The bytes a call may touch, with guard bytes on both sides.
class GuardedBuffer {
 public:
  static constexpr size_t kGuardWords = 16;
  static constexpr unsigned char kGuardByte = 0xA5;

  // The storage is int16_t so Samples() is 2-byte aligned. (bytes + 1) / 2 rounds odd sizes up, so
  // 3 bytes take 2 words between the 16-word guards. Everything is filled with guard bytes before
  // the payload is overwritten.
  GuardedBuffer(size_t bytes, uint32_t contentSeed)
      : bytes_(bytes), words_(2 * kGuardWords + (bytes + 1) / 2) {
    std::memset(words_.data(), kGuardByte, words_.size() * sizeof(int16_t));
    std::mt19937 rng(contentSeed);
    const int shift = Between(rng, 0, 15);  // levels from quiet to full scale
    for (size_t i = 0; i < bytes_; ++i) Bytes()[i] = static_cast<unsigned char>(rng() >> shift);
  }
  int16_t* Samples() { return words_.data() + kGuardWords; }
  unsigned char* Bytes() { return reinterpret_cast<unsigned char*>(Samples()); }
  std::vector<unsigned char> Payload() { return {Bytes(), Bytes() + bytes_}; }
  // Checks every byte outside [begin, begin + bytes_). This includes the padding byte that follows
  // an odd-sized payload.
  bool GuardsIntact() {
    const auto* all = reinterpret_cast<const unsigned char*>(words_.data());
    const size_t begin = kGuardWords * sizeof(int16_t);
    for (size_t i = 0; i < words_.size() * sizeof(int16_t); ++i) {
      if ((i < begin || i >= begin + bytes_) && all[i] != kGuardByte) return false;
    }
    return true;
  }

 private:
  size_t bytes_;
  std::vector<int16_t> words_;
};

// Gives 0 for non-positive frames or channels. Otherwise it is frames × channels × bits/8, so 576
// stereo 16-bit frames give 2304 bytes and 8-bit audio gives 1 byte per sample.
size_t BufferBytes(const Process& p, int32_t frames) {
  if (frames <= 0 || p.channels <= 0) return 0;
  return static_cast<size_t>(frames) * static_cast<size_t>(p.channels) * static_cast<size_t>(p.bits / 8);
}

// The documented return: the frame count for 16-bit audio of at most two
// channels (0 for counts below 1); any other format returns the count as given.
int32_t ExpectedReturn(const Process& p, int32_t frames) {
  // For example, -576 frames of 16-bit stereo must return 0, while the same count at 24 bits must
  // return -576. Zero channels at 16 bits counts as the filtered case.
  if (p.bits == 16 && p.channels <= 2) return frames > 0 ? frames : 0;
  return frames;
}

struct RunResult {
  std::vector<unsigned char> output;  // every process call's buffer, in order
  uint64_t calls = 0;
};

// One run from the library's load-time state and an empty store, the calls
// whole or split into their blocks.
RunResult RunSequence(const std::vector<Call>& calls, bool split, const std::string& where) {
  // A fresh store and the load-time state for every run, so the whole, split and repeated runs
  // start out identical. Their outputs can only be compared because of this.
  test::TempRegistry registry;
  ResetToLoadTimeState();
  settings::SharedParams& params = LibraryParams();
  DSPModule* modules[] = {OrvennaGetDSPModule(0, 0), OrvennaGetDSPModule(0, 1)};
  // Variable Filters' privateData holds the q as a double. Writing through this pointer is how a
  // SetQ call changes it.
  auto* hostQ = static_cast<double*>(modules[1]->privateData);

  RunResult result;
  for (size_t index = 0; index < calls.size(); ++index) {
    const Call& call = calls[index];
    const std::string at = where + " call " + std::to_string(index);
    if (const auto* set = std::get_if<SetParams>(&call)) {
      params.frequency = set->frequency;
      params.gain = set->gain;
      params.type = set->type;
    } else if (const auto* setQ = std::get_if<SetQ>(&call)) {
      *hostQ = setQ->q;
    } else if (const auto* init = std::get_if<Init>(&call)) {
      EXPECT_EQ(modules[init->module]->init(), 1) << at;
      ++result.calls;
    } else if (std::holds_alternative<Quit>(call)) {
      // Quit always goes through module 0's callback.
      EXPECT_EQ(modules[0]->quit(), 0) << at;
      ++result.calls;
    } else {
      const Process& p = std::get<Process>(call);
      GuardedBuffer buffer(BufferBytes(p, p.frames), p.contentSeed);
      const std::vector<unsigned char> input = buffer.Payload();
      const DSPModule& module = *modules[p.module];
      // A one-block split would repeat the whole call, so it is made as one call.
      if (!split || p.blocks.size() < 2) {
        EXPECT_EQ(module.process(buffer.Samples(), p.frames, p.channels, p.bits, p.rate),
                  ExpectedReturn(p, p.frames)) << at;
        ++result.calls;
      } else {
        size_t offset = 0;
        for (int32_t block : p.blocks) {
          auto* start = reinterpret_cast<int16_t*>(buffer.Bytes() + offset);
          EXPECT_EQ(module.process(start, block, p.channels, p.bits, p.rate), ExpectedReturn(p, block))
              << at;
          // Advancing by each block's byte size makes the blocks cover the buffer back to back.
          offset += BufferBytes(p, block);
          ++result.calls;
        }
      }
      EXPECT_TRUE(buffer.GuardsIntact()) << at << ": written outside the buffer";
      const std::vector<unsigned char> output = buffer.Payload();
      // Other widths and channel-less calls must leave the payload as it was. 16-bit audio with 3
      // channels is not checked here.
      if (p.bits != 16 || p.channels <= 0) {
        EXPECT_EQ(output, input) << at << ": an unfiltered format was changed";
      }
      // Every buffer is appended in order, so the comparisons between runs cover every process
      // call.
      result.output.insert(result.output.end(), output.begin(), output.end());
    }
    // Stops at the first failing call so one fault does not produce a cascade of failures.
    if (testing::Test::HasFailure()) break;
  }
  return result;
}

// Each seed is run three ways. Split against whole shows that block boundaries do not change the
// output. The repeat against whole shows that nothing carries over between runs. The call counts
// feed the closing report.
TEST(PluginValidator, RandomHostCallSequencesKeepTheContract) {
  const uint64_t sequences = EnvOr("SONQUET_VALIDATOR_SEQUENCES", 100);
  const uint64_t firstSeed = EnvOr("SONQUET_VALIDATOR_SEED", 1);
  const auto started = std::chrono::steady_clock::now();
  uint64_t calls = 0;
  for (uint64_t n = 0; n < sequences && !HasFailure(); ++n) {
    // The seed is cut to 32 bits, so seeds past UINT32_MAX wrap.
    const auto seed = static_cast<uint32_t>(firstSeed + n);
    const std::string where = "seed " + std::to_string(seed);
    const std::vector<Call> sequence = RandomSequence(seed);
    const RunResult whole = RunSequence(sequence, false, where + " whole");
    const RunResult split = RunSequence(sequence, true, where + " split");
    // The sequence is built again from the seed, so this run also checks that RandomSequence is
    // deterministic.
    const RunResult again = RunSequence(RandomSequence(seed), false, where + " again");
    EXPECT_EQ(split.output, whole.output) << where << ": split blocks changed the output";
    EXPECT_EQ(again.output, whole.output) << where << ": the same seed gave other output";
    calls += whole.calls + split.calls + again.calls;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("validator: %llu sequences from seed %llu, %llu calls, %.1f s\n",
              static_cast<unsigned long long>(sequences), static_cast<unsigned long long>(firstSeed),
              static_cast<unsigned long long>(calls), seconds);
}

}  // namespace
}  // namespace sonquet::plugin

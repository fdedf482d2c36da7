#pragma once
// What both effects must produce at fixed settings, bit for bit. The Linux
// suites assert these on the engine and the loaded library; the Windows host
// test asserts them on sonquet.dll, so every build is held to one set.
//
// A long response is kept as a checksum of its samples. Over this much noise
// a one-step change in any coefficient word a design uses changes the
// checksum (the dsp suites check that), so a matching checksum stands for
// the words as well as the samples.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace sonquet::test::reference {

inline constexpr int32_t kSampleRate = 44100;

struct CoefficientWords {
  int32_t a1, a2, b0, b1, b2;
};

// ---- The noise behind the checksums ----------------------------------------

inline constexpr std::size_t kNoiseSamples = 65536;
inline constexpr uint32_t kNoiseSeed = 1;
inline constexpr int32_t kNoiseAmplitude = 20000;

// The response to the noise as kNoiseSamples mono frames, and as half as many
// stereo frames (the same buffer, interleaved).
struct NoiseChecksums {
  uint64_t mono;
  uint64_t stereo;
};

// Deterministic white noise in [-kNoiseAmplitude, kNoiseAmplitude].
inline void FillNoise(std::span<int16_t> samples) {
  uint32_t state = kNoiseSeed * 2654435761u + 1u;
  for (int16_t& s : samples) {
    state = state * 1664525u + 1013904223u;
    const auto unit = static_cast<int32_t>(state >> 16) - 32768;
    s = static_cast<int16_t>(static_cast<int64_t>(unit) * kNoiseAmplitude / 32768);
  }
}

// 64-bit FNV-1a over the samples' little-endian bytes.
constexpr uint64_t Checksum(std::span<const int16_t> samples) {
  uint64_t hash = 14695981039346656037ull;
  for (int16_t sample : samples) {
    const auto bits = static_cast<uint16_t>(sample);
    for (int shift : {0, 8}) {
      hash ^= (bits >> shift) & 0xFFu;
      hash *= 1099511628211ull;
    }
  }
  return hash;
}

// ---- Bass Boost at its defaults: 60 Hz, 15 dB ------------------------------

inline constexpr int32_t kDefaultFrequencyHz = 60;
inline constexpr int32_t kDefaultGainDb = 15;

inline constexpr CoefficientWords kDefaultShelfWords = {-33422719, 16646018, 16867771, -33421529,
                                                        16556653};
inline constexpr NoiseChecksums kDefaultShelfNoise = {0xd6923e81d9ca2167ull, 0x84d9d04ab63e80e3ull};

struct SampleCase {
  int16_t input;
  int16_t output;
};

// One sample from cleared histories. The floor at both shifts: -1000 comes
// out as -1006, not -1005.
inline constexpr SampleCase kDefaultShelfFirstSamples[] = {
    {1000, 1005}, {-1000, -1006}, {32767, 32767}, {-32768, -32768}, {0, 0}};

// A constant input ramps up, and from kDefaultShelfRailFrame on stays on the
// rail; the frame before it is still below.
struct ConstantInputRamp {
  int16_t input;
  std::array<int16_t, 3> firstOutputs;
  int16_t rail;
};
inline constexpr ConstantInputRamp kDefaultShelfRamps[] = {
    {10000, {10053, 10162, 10271}, 32767},
    {-10000, {-10054, -10163, -10272}, -32768},
};
inline constexpr std::size_t kDefaultShelfRailFrame = 179;

// ---- Variable Filters --------------------------------------------------------

struct FilterSettings {
  int32_t type;
  int32_t frequencyHz;
  int32_t gainDb;
  double q;
};

inline constexpr int16_t kImpulseHeight = 10000;

// Only the words a type defines are meaningful; the kernel reads no others.
struct WorkedDesign {
  FilterSettings settings;
  CoefficientWords words;
  bool definesA, definesB1, definesB2;
  std::array<int16_t, 6> impulseResponse;  // to kImpulseHeight, then silence
  NoiseChecksums noise;
};

// Every type at 1 kHz, 6 dB, Q 1; indexed by type.
inline constexpr WorkedDesign kWorkedTypes[] = {
    {{0, 1000, 6, 1.0}, {0, 0, 33474946, 0, 0}, false, false, false,
     {19952, 0, 0, 0, 0, 0}, {0x9ddf368bb42bda63ull, 0x9ddf368bb42bda63ull}},
    {{1, 1000, 6, 1.0}, {-31012632, 14552868, 158350, 316700, 0}, true, true, false,
     {94, 363, 683, 949, 1161, 1323}, {0x7f99c109d8375bc1ull, 0x796fe2e7920d7b5cull}},
    {{2, 1000, 6, 1.0}, {-31012632, 14552868, 31097518, -62195036, 0}, true, true, false,
     {18535, -2809, -2734, -2617, -2467, -2290}, {0x1876459e978a8941ull, 0x2ce99a32ec7f50caull}},
    {{3, 1000, 6, 1.0}, {-31012632, 14552868, 2219077, 0, 0}, true, false, false,
     {1322, 2444, 2049, 1667, 1304, 965}, {0x8b31844f1a6213a9ull, 0x522c53d535988900ull}},
    {{4, 1000, 6, 1.0}, {-31012632, 14552868, 31255868, -61878335, 0}, true, true, false,
     {18629, -2445, -2050, -1668, -1305, -966}, {0xc5a2d3186299e867ull, 0x646db3d6d82fb558ull}},
    {{5, 1000, 6, 1.0}, {-30714741, 14159773, 17372411, -30604143, 13675176}, true, true, true,
     {10354, 715, 721, 717, 703, 683}, {0x7a5bc9893219e635ull, 0x4fe5f4d452800e50ull}},
    {{6, 1000, 6, 1.0}, {-29555616, 13206651, 32328063, -59184318, 27284506}, true, true, true,
     {19269, -1332, -1251, -1156, -1051, -942}, {0x58dc88663659b729ull, 0x40fcd1f9c5dc06b6ull}},
    {{7, 1000, 6, 1.0}, {-31624905, 15171409, 17576315, 0, 14372310}, true, false, true,
     {10476, 897, 785, 668, 549, 432}, {0x7c3a6aa292db9a36ull, 0x4fff6960182f8fb5ull}},
};

// Peaking at Q 2.5: a q other than the default, as a stored 250 loads.
inline constexpr WorkedDesign kNarrowPeaking = {
    {7, 1000, 6, 2.5}, {-32559830, 16115904, 17106305, 0, 15786815}, true, false, true,
    {10196, 380, 354, 321, 284, 242}, {0xb971f515b77e1079ull, 0xc1cc6a1dba4fae1dull}};

// GlobalPreamp: 0 dB is b0 = 1.0 and passes every sample; -6 dB floors.
inline constexpr std::array<int16_t, 6> kPreampInputs = {1, -1, 32767, -32768, 12345, -12345};
inline constexpr int32_t kPreampUnityWord = 16777216;
inline constexpr int32_t kPreampCutDb = -6;
inline constexpr int32_t kPreampCutWord = 8408526;
inline constexpr std::array<int16_t, 6> kPreampCutOutputs = {0, -1, 16422, -16423, 6187, -6188};
// At the default 15 dB: 1000 x 10^(15/20), floored.
inline constexpr SampleCase kPreampDefaultLevel = {1000, 5623};

// A q below the floor designs with Q 1: a first impulse of kImpulseHeight
// gives the worked Lowpass response, a second one the response continued.
inline constexpr double kQBelowFloor = 0.05;
inline constexpr std::array<int16_t, 4> kLowpassSecondImpulse = {1255, 1686, 2122, 2461};

// Types without a design filter to silence.
inline constexpr int32_t kUndefinedTypes[] = {8, -1, INT32_MAX, INT32_MIN};
inline constexpr std::array<int16_t, 3> kSilencedInput = {1000, -2000, 3000};

// ---- Both effects: buffers left alone -----------------------------------------

// Not 16-bit, or more than two channels: untouched, the frame count returned.
// Empty or negative counts of a supported format return 0.
struct FormatCase {
  int32_t frames, channels, bits, result;
};
inline constexpr FormatCase kUntouchedFormats[] = {
    {4, 1, 8, 4},   {4, 3, 16, 4},  {3, 3, 16, 3},  {-5, 3, 16, -5}, {-5, 1, 8, -5}, {0, 1, 16, 0},
    {-5, 1, 16, 0}, {-5, 2, 16, 0}, {4, 0, 16, 4},  {4, -1, 16, 4},  {0, 0, 16, 0},  {-5, -1, 16, 0},
};
inline constexpr std::array<int16_t, 12> kUntouchedBuffer = {1000, 2000, 3000, 4000, 5000, 6000,
                                                             7000, 8000, 9000, 1000, 1100, 1200};

}  // namespace sonquet::test::reference

#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

// The file types the host writes, each PCM (16-bit, or 24-bit and float for
// the 24-bit path) or an encoding of it, and the rates and channel counts
// each can hold.

namespace sonquet::host {

inline constexpr int32_t kAnyChannels = 1024;  // libsndfile's own limit
inline constexpr int32_t kAnyRate = 0x7FFFFFFF;

struct OutputType {
  std::string_view name;                // as --output-type takes it
  int format;                           // libsndfile container and encoding
  std::span<const std::string_view> extensions;  // the first is the usual one
  bool streamable = false;              // can be written in order without seeking back
  int32_t mostChannels = kAnyChannels;
  int32_t highestRate = kAnyRate;       // Hz
  std::span<const int32_t> onlyRates = {};  // Hz, ascending; empty: any up to highestRate
  bool resamples = false;               // other rates become the highest of onlyRates
  bool canBeEmpty = true;               // a file without audio still reads back
};

std::span<const OutputType> OutputTypes();

// What a run's samples are written as: the 16-bit path's as 16-bit PCM; the
// 24-bit path's as 24-bit PCM, or, from a float or double input, as float
// or double (y / 2^23, exact) where the type holds them. The lossy types
// encode whichever they are given.
enum class OutputEncoding { kPcm16, kPcm24, kFloat, kDouble };

// The libsndfile format `type` is written in for `encoding`.
int FormatFor(const OutputType& type, OutputEncoding encoding);

// True when `type` stores `encoding`'s samples as floats or doubles, which
// hold levels above full scale: FLAC and the lossy types do not.
bool StoresFloats(const OutputType& type, OutputEncoding encoding);

// nullptr when no type has that name (or extension).
const OutputType* OutputTypeNamed(std::string_view name);
const OutputType* OutputTypeForExtension(const std::filesystem::path& path);

// "wav, flac, ..." for messages and --help.
std::string OutputTypeNames();

// The type a run writes: the one named by --output-type when given, else
// the one OUT's extension names; WAV for standard output and for names
// without an extension. A UsageError for an unknown name or extension.
const OutputType& ChooseOutputType(const std::filesystem::path& output,
                                   std::string_view typeName);

// The rate OUT is written at: the input's, or the one the type resamples
// to. A UsageError naming `output` when the type cannot hold the input's
// channels or rate, so a run stops before any work.
int32_t WrittenSampleRate(const OutputType& type, int32_t sampleRate, int32_t channels,
                          const std::filesystem::path& output);

}  // namespace sonquet::host

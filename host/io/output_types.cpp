/*
 * Keeps one constant table of the file types the host can write and answers lookups against it, by
 * type name or by extension, both compared in lower case with the first matching entry winning.
 * ChooseOutputType picks the type a run writes. WrittenSampleRate then checks the input's channel
 * count and rate against that type's limits. FormatFor turns the type and a chosen encoding into
 * the libsndfile format to open the file with. Refusals are UsageErrors whose text lists the
 * names, extensions or rates that would be accepted.
 */
#include "io/output_types.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "base/host_error.h"

namespace sonquet::host {
namespace {

// Each type's extensions are lower case with the leading dot, as path::extension returns them
// after Lower, and lookups match them exactly.
constexpr std::string_view kWav[] = {".wav"};
constexpr std::string_view kFlac[] = {".flac"};
constexpr std::string_view kAiff[] = {".aiff", ".aif"};
constexpr std::string_view kAu[] = {".au", ".snd"};
constexpr std::string_view kCaf[] = {".caf"};
constexpr std::string_view kW64[] = {".w64"};
constexpr std::string_view kOgg[] = {".ogg", ".oga"};
constexpr std::string_view kOpus[] = {".opus"};
constexpr std::string_view kMp3[] = {".mp3"};
constexpr std::string_view kRaw[] = {".raw", ".pcm"};

// What libsndfile's encoders take: FLAC up to 8 channels and 655350 Hz;
// Vorbis 255 channels, and no setup above 200 kHz; Opus 255 channels at its
// five rates; MP3 (LAME's MPEG-1, 2 and 2.5 layer III) stereo at nine. The
// PCM containers take whatever libsndfile reads. An MP3 file is its frames
// alone, and libsndfile reads no Opus file without audio pages: neither
// can be empty.
constexpr int32_t kOpusRates[] = {8000, 12000, 16000, 24000, 48000};
// Both rate lists stay ascending because WrittenSampleRate takes the last entry as the rate a
// resampling type writes at, so 44100 Hz given to Opus becomes 48000.
constexpr int32_t kMp3Rates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};

// Raw samples are little-endian, as on the machines that play them. The
// lossy containers take the 16-bit samples and encode them; Opus resamples
// other rates to 48 kHz, as ffmpeg does.
constexpr std::array kTypes = {
    OutputType{.name = "wav", .format = SF_FORMAT_WAV | SF_FORMAT_PCM_16, .extensions = kWav,
               .streamable = true},
    OutputType{.name = "flac", .format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16, .extensions = kFlac,
               .mostChannels = 8, .highestRate = 655350},
    OutputType{.name = "aiff", .format = SF_FORMAT_AIFF | SF_FORMAT_PCM_16, .extensions = kAiff},
    OutputType{.name = "au", .format = SF_FORMAT_AU | SF_FORMAT_PCM_16, .extensions = kAu,
               .streamable = true},
    OutputType{.name = "caf", .format = SF_FORMAT_CAF | SF_FORMAT_PCM_16, .extensions = kCaf},
    OutputType{.name = "w64", .format = SF_FORMAT_W64 | SF_FORMAT_PCM_16, .extensions = kW64},
    OutputType{.name = "ogg", .format = SF_FORMAT_OGG | SF_FORMAT_VORBIS, .extensions = kOgg,
               .mostChannels = 255, .highestRate = 200000},
    OutputType{.name = "opus", .format = SF_FORMAT_OGG | SF_FORMAT_OPUS, .extensions = kOpus,
               .mostChannels = 255, .highestRate = 48000, .onlyRates = kOpusRates,
               .resamples = true, .canBeEmpty = false},
    OutputType{.name = "mp3", .format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III,
               .extensions = kMp3, .mostChannels = 2, .highestRate = 48000,
               .onlyRates = kMp3Rates, .canBeEmpty = false},
    OutputType{.name = "raw", .format = SF_FORMAT_RAW | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE,
               .extensions = kRaw, .streamable = true},
};

// Passes each byte through unsigned char, so bytes above 127 reach std::tolower as non-negative
// values as it requires.
std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

}  // namespace

std::span<const OutputType> OutputTypes() { return kTypes; }

int FormatFor(const OutputType& type, OutputEncoding encoding) {
  // Only the PCM types have a sample width to choose; FLAC holds no floats.
  if ((type.format & SF_FORMAT_SUBMASK) != SF_FORMAT_PCM_16) return type.format;
  // FLAC is the one PCM type here that cannot store floats, so its float and double requests fall
  // back to 24-bit PCM.
  const bool holdsFloat = (type.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_FLAC;
  int encoded = SF_FORMAT_PCM_16;
  switch (encoding) {
    case OutputEncoding::kPcm16:
      break;
    case OutputEncoding::kPcm24:
      encoded = SF_FORMAT_PCM_24;
      break;
    case OutputEncoding::kFloat:
      encoded = holdsFloat ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_24;
      break;
    case OutputEncoding::kDouble:
      encoded = holdsFloat ? SF_FORMAT_DOUBLE : SF_FORMAT_PCM_24;
      break;
  }
  // Keeps the container and endian bits and swaps only the sub-format: raw with kPcm24 becomes
  // SF_FORMAT_RAW | SF_FORMAT_PCM_24 | SF_ENDIAN_LITTLE.
  return (type.format & ~SF_FORMAT_SUBMASK) | encoded;
}

// Judges by the format FormatFor would choose, so FLAC with kFloat (stored as 24-bit) gives false,
// as does Opus with any encoding.
bool StoresFloats(const OutputType& type, OutputEncoding encoding) {
  const int stored = FormatFor(type, encoding) & SF_FORMAT_SUBMASK;
  return stored == SF_FORMAT_FLOAT || stored == SF_FORMAT_DOUBLE;
}

// Matches names without regard to case: "WAV" and "Wav" both find the wav entry.
const OutputType* OutputTypeNamed(std::string_view name) {
  const std::string lower = Lower(name);
  for (const OutputType& type : kTypes) {
    if (type.name == lower) return &type;
  }
  return nullptr;
}

const OutputType* OutputTypeForExtension(const std::filesystem::path& path) {
  // path::extension keeps the dot and only the last suffix, so "take.FLAC" gives ".flac" and
  // matches, and "x.tar.wav" gives ".wav"; a name with no suffix gives an empty string that
  // matches no entry.
  const std::string extension = Lower(path.extension().string());
  for (const OutputType& type : kTypes) {
    if (std::ranges::find(type.extensions, extension) != type.extensions.end()) return &type;
  }
  return nullptr;
}

std::string OutputTypeNames() {
  std::string names;
  for (const OutputType& type : kTypes) {
    if (!names.empty()) names += ", ";
    names += type.name;
  }
  return names;
}

const OutputType& ChooseOutputType(const std::filesystem::path& output,
                                   std::string_view typeName) {
  // A given --output-type overrides the extension entirely, so "out.wav" with type flac writes
  // FLAC under that name.
  if (!typeName.empty()) {
    const OutputType* named = OutputTypeNamed(typeName);
    if (named == nullptr) {
      throw UsageError("--output-type: unknown type '" + std::string(typeName) + "'; one of " +
                       OutputTypeNames());
    }
    return *named;
  }
  if (const OutputType* byExtension = OutputTypeForExtension(output)) return *byExtension;
  // Standard output and names without an extension (devices, mostly).
  if (output == "-" || output.extension().empty()) return kTypes.front();
  // Builds the refusal's list of every accepted extension, separated by spaces, in table order.
  std::string extensions;
  for (const OutputType& type : kTypes) {
    for (const std::string_view extension : type.extensions) {
      extensions += (extensions.empty() ? "" : " ") + std::string(extension);
    }
  }
  throw UsageError(output.string() + ": unknown file type '" + output.extension().string() +
                   "': name it " + extensions + ", or give process --output-type");
}

int32_t WrittenSampleRate(const OutputType& type, int32_t sampleRate, int32_t channels,
                          const std::filesystem::path& output) {
  const std::string refusal = output.string() + ": " + std::string(type.name) + " holds ";
  const std::string advice = "; choose another type (--output-type)";
  // Channels are checked first for every type, before any rate rule applies.
  if (channels > type.mostChannels) {
    throw UsageError(refusal + "at most " + std::to_string(type.mostChannels) +
                     " channels, not " + std::to_string(channels) + " channels" + advice);
  }
  // A type without a fixed list of rates only needs the rate to stay within highestRate; FLAC
  // refuses 768000 Hz this way.
  if (type.onlyRates.empty()) {
    if (sampleRate > type.highestRate) {
      throw UsageError(refusal + "at most " + std::to_string(type.highestRate) + " Hz, not " +
                       std::to_string(sampleRate) + " Hz" + advice);
    }
    return sampleRate;
  }
  // An exact match is written as is; otherwise a resampling type writes at its highest listed
  // rate, and any other type is refused with the list. So 44100 Hz is kept for MP3, becomes 48000
  // for Opus, and 96000 Hz is refused for MP3.
  if (std::ranges::find(type.onlyRates, sampleRate) != type.onlyRates.end()) return sampleRate;
  if (type.resamples) return type.onlyRates.back();
  std::string rates;
  for (const int32_t rate : type.onlyRates) {
    rates += (rates.empty() ? "" : ", ") + std::to_string(rate);
  }
  throw UsageError(refusal + rates + " Hz only, not " + std::to_string(sampleRate) + " Hz" +
                   advice);
}

}  // namespace sonquet::host

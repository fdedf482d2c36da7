/*
 * Keeps the table of output types the program can write, each with a name, a libsndfile format
 * code, its file extensions and a flag, and picks one for an output path. An explicit type name
 * wins and is matched without regard to case. Otherwise the path's extension picks the type, and
 * standard output or a name with no extension falls back to the table's first entry, WAV. An
 * unknown name or extension raises a usage error that lists the choices.
 */
#include "output_types.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "host_error.h"

namespace sonquet::host {
namespace {

// Lookups lowercase the text they compare, so these lists must stay lowercase to match.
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

// Raw samples are little-endian, as on the machines that play them.
constexpr std::array kTypes = {
    OutputType{"wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, kWav, true},
    OutputType{"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, kFlac, false},
    OutputType{"aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, kAiff, false},
    OutputType{"au", SF_FORMAT_AU | SF_FORMAT_PCM_16, kAu, true},
    OutputType{"caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, kCaf, false},
    OutputType{"w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16, kW64, false},
    // The lossy containers take the 16-bit samples and encode them.
    OutputType{"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, kOgg, false},
    OutputType{"opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, kOpus, false},
    OutputType{"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, kMp3, false},
    OutputType{"raw", SF_FORMAT_RAW | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE, kRaw, true},
};

// Each byte goes through unsigned char because std::tolower is undefined for negative char values.
std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

}  // namespace

std::span<const OutputType> OutputTypes() { return kTypes; }

const OutputType* OutputTypeNamed(std::string_view name) {
  const std::string lower = Lower(name);
  for (const OutputType& type : kTypes) {
    if (type.name == lower) return &type;
  }
  return nullptr;
}

// extension() keeps the dot and is empty when there is none, so "Mix.WAV" gives ".wav" and matches
// WAV, while a bare name matches no list and gives null.
const OutputType* OutputTypeForExtension(const std::filesystem::path& path) {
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
  // An explicit type overrides the extension, so "out.flac" with type "mp3" is written as MP3
  // under a .flac name.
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
  // The message lists every extension, space-separated and in table order, such as ".wav .flac
  // .aiff .aif".
  std::string extensions;
  for (const OutputType& type : kTypes) {
    for (const std::string_view extension : type.extensions) {
      extensions += (extensions.empty() ? "" : " ") + std::string(extension);
    }
  }
  throw UsageError(output.string() + ": unknown file type '" + output.extension().string() +
                   "': name it " + extensions + ", or give process --output-type");
}

}  // namespace sonquet::host

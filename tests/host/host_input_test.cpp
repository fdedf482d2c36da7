// Inputs that are not plain 16-bit PCM, or not whole: each is processed at
// 16 bits as the 16-bit file it stands for would be, and says so when
// something is off. (Wide inputs at 24 bits: host_bits_test.)
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host_fixture.h"

namespace sonquet::test {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Writes `samples` (interleaved stereo, full scale 1.0) in `format`.
void WriteFloats(const std::filesystem::path& path, int format, const std::vector<double>& samples) {
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  const auto frames = static_cast<sf_count_t>(samples.size() / 2);
  EXPECT_EQ(sf_writef_double(file, samples.data(), frames), frames);
  sf_close(file);
}

// The demo clip at -6 dBFS, as 16-bit samples and as floats of equal value.
std::vector<int16_t> Clip() {
  host::SignalOptions options;
  options.seconds = 0.25;
  options.peakDbfs = -6.0;
  return host::GenerateSignal(host::SignalKind::kDemo, options);
}

std::vector<double> AsFloats(const std::vector<int16_t>& samples, double scale = 1.0) {
  std::vector<double> floats;
  for (const int16_t s : samples) floats.push_back(scale * s / 32768.0);
  return floats;
}

// What an input stands for: the 16-bit file whose output it must give, and
// the words of the one line it adds to standard error (none when empty).
struct Expected {
  host::AudioData audio;
  std::vector<std::string> warning;
  // A line of the decoding library's own that may come as well (mpg123
  // notes a cut MP3's size in its own words); empty: none.
  std::string libraryLine;
};

struct InputCase {
  std::string name;
  std::string file;
  // Writes the input; returns what it must be processed as.
  std::function<Expected(const std::filesystem::path&)> write;
};

void PrintTo(const InputCase& row, std::ostream* out) { *out << row.name; }

host::AudioData Stereo44k(std::vector<int16_t> samples) {
  host::AudioData data;
  data.format = {0, 44100, 2};
  data.samples = std::move(samples);
  return data;
}

std::function<Expected(const std::filesystem::path&)> FloatClip(int format) {
  return [format](const std::filesystem::path& path) {
    const std::vector<int16_t> clip = Clip();
    WriteFloats(path, format, AsFloats(clip));
    return Expected{Stereo44k(clip), {}, {}};
  };
}

// Beyond full scale, infinities and NaN: clamped, NaN as silence.
Expected WriteOverFullScale(const std::filesystem::path& path) {
  const std::vector<int16_t> clip = Clip();
  std::vector<double> floats = AsFloats(clip, 4.0);
  std::vector<int16_t> expected;
  for (const int16_t s : clip) {
    expected.push_back(static_cast<int16_t>(std::clamp(4 * int32_t{s}, -32768, 32767)));
  }
  const double extremes[] = {1.0, -1.0, 1.5, -1.5, kInfinity, -kInfinity,
                             std::numeric_limits<double>::quiet_NaN(), 0.0};
  const int16_t clamped[] = {32767, -32768, 32767, -32768, 32767, -32768, 0, 0};
  for (size_t i = 0; i < std::size(extremes); ++i) {
    floats[i] = extremes[i];
    expected[i] = clamped[i];
  }
  WriteFloats(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, floats);
  return {Stereo44k(expected), {}, {}};
}

// A 16-bit WAV whose data chunk promises 2 s but holds half that, less 6
// frames: what the file holds is processed, and the gap reported.
Expected WriteTruncatedWav(const std::filesystem::path& path) {
  host::SignalOptions options;
  options.seconds = 2.0;
  host::AudioData whole = Stereo44k(host::GenerateSignal(host::SignalKind::kDemo, options));
  host::WriteAudioFile(path, whole);
  constexpr int64_t kFramesKept = 44094;
  const int64_t headerBytes =
      static_cast<int64_t>(std::filesystem::file_size(path)) - 2 * 44100 * 4;
  EXPECT_EQ(::truncate(path.c_str(), headerBytes + kFramesKept * 4), 0);
  whole.samples.resize(kFramesKept * 2);
  return {whole, {"in.wav", "premature end of file", "88200 frames", "44094"}, {}};
}

// Cut and overstated files of every container that states its length. Each
// is written whole by libsndfile, then damaged as a failed copy or a hostile
// writer would leave it.

constexpr int32_t kDamagedRate = 48000;  // Opus takes no 44.1 kHz
constexpr int64_t kDamagedFrames = 48000;
constexpr int64_t kBlockAlign = 4;  // 16-bit stereo

host::AudioData DamagedClip() {
  host::SignalOptions options;
  options.sampleRate = kDamagedRate;
  options.seconds = static_cast<double>(kDamagedFrames) / kDamagedRate;
  host::AudioData data;
  data.format = {kDamagedFrames, kDamagedRate, 2};
  data.samples = host::GenerateSignal(host::SignalKind::kDemo, options);
  return data;
}

void WriteShorts(const std::filesystem::path& path, int format, const host::AudioData& data) {
  SF_INFO info{};
  info.samplerate = data.format.sampleRate;
  info.channels = data.format.channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  const auto frames = static_cast<sf_count_t>(data.samples.size()) / data.format.channels;
  const int encoding = format & SF_FORMAT_SUBMASK;
  if (encoding == SF_FORMAT_FLOAT || encoding == SF_FORMAT_DOUBLE) {
    // libsndfile writes 16-bit values into floats unscaled.
    EXPECT_EQ(sf_writef_double(file, AsFloats(data.samples).data(), frames), frames);
  } else {
    EXPECT_EQ(sf_writef_short(file, const_cast<int16_t*>(data.samples.data()), frames), frames);
  }
  sf_close(file);
}

// What libsndfile itself decodes: the reference for lossy files, whose
// samples no other way gives.
host::AudioData DecodeWithLibsndfile(const std::filesystem::path& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
  host::AudioData data;
  if (file == nullptr) return data;
  data.format = {0, info.samplerate, info.channels};
  std::vector<int16_t> block(static_cast<size_t>(4096 * info.channels));
  for (sf_count_t got; (got = sf_readf_short(file, block.data(), 4096)) > 0;) {
    data.samples.insert(data.samples.end(), block.begin(), block.begin() + got * info.channels);
  }
  sf_close(file);
  data.format.frames = static_cast<int64_t>(data.samples.size()) / info.channels;
  return data;
}

// Where a header keeps the length: `width` bytes at `offset`, counting bytes
// of audio or, with a unit of kBlockAlign, frames.
struct LengthField {
  size_t offset = 0;
  int width = 4;
  bool bigEndian = false;
  int64_t unitBytes = 1;
};

// The field's offset, found after `marker` in the file's bytes.
size_t After(const std::string& bytes, std::string_view marker, size_t skip) {
  const size_t at = bytes.find(marker);
  EXPECT_NE(at, std::string::npos) << marker;
  return at + skip;
}

uint64_t ReadNumber(const std::string& bytes, const LengthField& field) {
  uint64_t value = 0;
  for (int i = 0; i < field.width; ++i) {
    const int at = field.bigEndian ? i : field.width - 1 - i;
    value = value << 8 | static_cast<uint8_t>(bytes[field.offset + static_cast<size_t>(at)]);
  }
  return value;
}

void WriteNumber(const std::filesystem::path& path, const LengthField& field, uint64_t value) {
  std::string bytes = FileText(path);
  for (int i = 0; i < field.width; ++i) {
    const int at = field.bigEndian ? field.width - 1 - i : i;
    bytes[field.offset + static_cast<size_t>(at)] = static_cast<char>(value >> (8 * i) & 0xFF);
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

struct Container {
  const char* name;
  const char* extension;
  int format;
  // Null for lossy types, whose length a header does not hold in bytes.
  LengthField (*lengthField)(const std::string& bytes);
};

const Container kContainers[] = {
    {"Wav", "wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16,
     [](const std::string& b) { return LengthField{After(b, "data", 4), 4, false, 1}; }},
    {"Rf64", "rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_16,
     [](const std::string& b) { return LengthField{After(b, "ds64", 16), 8, false, 1}; }},
    {"Aiff", "aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16,
     [](const std::string& b) { return LengthField{After(b, "COMM", 10), 4, true, kBlockAlign}; }},
    {"Au", "au", SF_FORMAT_AU | SF_FORMAT_PCM_16,
     [](const std::string&) { return LengthField{8, 4, true, 1}; }},
    // The size counts the chunk's 24-byte head as well.
    {"W64", "w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16,
     [](const std::string& b) { return LengthField{After(b, "data", 16), 8, false, 1}; }},
    {"Ogg", "ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, nullptr},
    {"Opus", "opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, nullptr},
    {"Mp3", "mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, nullptr},
    // STREAMINFO's length is in samples: the frame count of no fixed size.
    {"Flac16", "flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, nullptr},
    {"Flac24", "flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, nullptr},
    // The size counts a 4-byte edit count as well.
    {"Caf", "caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16,
     [](const std::string& b) { return LengthField{After(b, "data", 4), 8, true, 1}; }},
};

std::vector<std::string> Shortfall(const std::string& file, int64_t promised, int64_t held) {
  return {file, "premature end of file", "promises " + std::to_string(promised) + " frames",
          "holds " + std::to_string(held) + ";"};
}

// The file as written, read as libsndfile reads it: no warning.
Expected WriteWhole(const Container& type, const std::filesystem::path& path) {
  const host::AudioData clip = DamagedClip();
  WriteShorts(path, type.format, clip);
  return {type.lengthField ? clip : DecodeWithLibsndfile(path), {}, {}};
}

// Cut at 60 %: what is left is processed. PCM keeps whole frames up to the
// cut; lossy streams what their decoder makes of it.
Expected WriteCut(const Container& type, const std::filesystem::path& path) {
  host::AudioData clip = DamagedClip();
  WriteShorts(path, type.format, clip);
  const auto size = static_cast<int64_t>(std::filesystem::file_size(path));
  const int64_t cut = size * 6 / 10;
  EXPECT_EQ(::truncate(path.c_str(), cut), 0);
  const std::string name = path.filename().string();
  if (type.lengthField) {
    // libsndfile puts nothing after the audio of a 16-bit file.
    const int64_t dataStart = size - kDamagedFrames * kBlockAlign;
    const int64_t held = (cut - dataStart) / kBlockAlign;
    clip.samples.resize(static_cast<size_t>(held * 2));
    clip.format.frames = held;
    return {clip, Shortfall(name, kDamagedFrames, held), {}};
  }
  const host::AudioData decoded = DecodeWithLibsndfile(path);
  EXPECT_LT(decoded.format.frames, kDamagedFrames);
  if (type.format == (SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III)) {
    return {decoded, Shortfall(name, kDamagedFrames, decoded.format.frames), "Xing stream size"};
  }
  if ((type.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC) {
    return {decoded, Shortfall(name, kDamagedFrames, decoded.format.frames), {}};
  }
  return {decoded,
          {name, "premature end of file", "last page",
           "after " + std::to_string(decoded.format.frames) + " frames"},
          {}};
}

// Whole, but the header claims twice the audio there is: every frame is
// processed, and the claim reported.
Expected WriteOverstated(const Container& type, const std::filesystem::path& path) {
  const host::AudioData clip = DamagedClip();
  WriteShorts(path, type.format, clip);
  const LengthField field = type.lengthField(FileText(path));
  const uint64_t stated = ReadNumber(FileText(path), field);
  WriteNumber(path, field, stated + kDamagedFrames * kBlockAlign / field.unitBytes);
  return {clip, Shortfall(path.filename().string(), 2 * kDamagedFrames, kDamagedFrames), {}};
}

// An AU size beyond 2 GiB, which libsndfile reads as no audio at all.
Expected WriteAuClaimingTwoGigabytes(const std::filesystem::path& path) {
  const host::AudioData clip = DamagedClip();
  WriteShorts(path, SF_FORMAT_AU | SF_FORMAT_PCM_16, clip);
  WriteNumber(path, {8, 4, true, 1}, 0x7FFFFFFF);
  return {clip, Shortfall("in.au", 0x7FFFFFFF / kBlockAlign, kDamagedFrames), {}};
}

// An Ogg file cut where a page begins: no partial page, only no last one.
Expected WriteOggCutAtPage(const std::filesystem::path& path) {
  WriteShorts(path, SF_FORMAT_OGG | SF_FORMAT_VORBIS, DamagedClip());
  const std::string bytes = FileText(path);
  const size_t page = bytes.find("OggS", bytes.size() / 2);
  EXPECT_NE(page, std::string::npos);
  EXPECT_EQ(::truncate(path.c_str(), static_cast<off_t>(page)), 0);
  const host::AudioData decoded = DecodeWithLibsndfile(path);
  return {decoded,
          {"in.ogg", "premature end of file", "last page",
           "after " + std::to_string(decoded.format.frames) + " frames"},
          {}};
}

// An MP3 behind an ID3v2 tag (as most have), cut: the length tag is found
// past the ID3 one.
Expected WriteCutMp3WithId3Tag(const std::filesystem::path& path) {
  WriteShorts(path, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, DamagedClip());
  // Version 4, no flags, 200 bytes of padding (sizes are 7 bits a byte).
  const std::string tag = std::string("ID3\x04\x00\x00\x00\x00\x01\x48", 10) + std::string(200, '\0');
  const std::string bytes = FileText(path);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << tag << bytes.substr(0, bytes.size() / 2);
  const host::AudioData decoded = DecodeWithLibsndfile(path);
  return {decoded, Shortfall("in.mp3", kDamagedFrames, decoded.format.frames), "Xing stream size"};
}

// Whole, with the mark a writer that could not seek back leaves for "length
// unknown" (ffmpeg's and libsndfile's, and sox's to a pipe): no warning.
Expected WriteLengthUnknown(const Container& type, uint64_t mark, const std::filesystem::path& path) {
  const host::AudioData clip = DamagedClip();
  WriteShorts(path, type.format, clip);
  WriteNumber(path, type.lengthField(FileText(path)), mark);
  return {clip, {}, {}};
}

std::vector<InputCase> InputCases() {
  std::vector<InputCase> rows = {
      {"FloatWav", "in.wav", FloatClip(SF_FORMAT_WAV | SF_FORMAT_FLOAT)},
      {"DoubleWav", "in.wav", FloatClip(SF_FORMAT_WAV | SF_FORMAT_DOUBLE)},
      {"FloatCaf", "in.caf", FloatClip(SF_FORMAT_CAF | SF_FORMAT_FLOAT)},
      {"DoubleAu", "in.au", FloatClip(SF_FORMAT_AU | SF_FORMAT_DOUBLE)},
      {"FloatBeyondFullScale", "in.wav", WriteOverFullScale},
      {"TruncatedWav", "in.wav", WriteTruncatedWav},
      {"AuClaimingTwoGigabytes", "in.au", WriteAuClaimingTwoGigabytes},
      {"OggCutAtPage", "in.ogg", WriteOggCutAtPage},
      {"CutMp3WithId3Tag", "in.mp3", WriteCutMp3WithId3Tag},
  };
  static const struct {
    const char* name;
    const Container& type;
    uint64_t mark;
  } kUnknownLengths[] = {
      {"WavOfUnknownLength", kContainers[0], 0xFFFFFFFF},
      {"WavStreamedBySox", kContainers[0], 0x7FFFF000},
      {"AiffOfUnknownLength", kContainers[2], 0},
      {"AiffStreamedBySox", kContainers[2], 0x7F000000 / kBlockAlign},
      {"AuOfUnknownLength", kContainers[3], 0xFFFFFFFF},
      {"W64OfUnknownLength", kContainers[4], UINT64_MAX},
      {"WavOfZeroLength", kContainers[0], 0},
      {"Rf64OfUnknownLength", kContainers[1], 0},
      {"W64OfZeroLength", kContainers[4], 0},
  };
  for (const auto& unknown : kUnknownLengths) {
    rows.push_back({unknown.name, std::string("in.") + unknown.type.extension,
                    [&unknown](const auto& path) {
                      return WriteLengthUnknown(unknown.type, unknown.mark, path);
                    }});
  }
  for (const Container& type : kContainers) {
    const std::string file = std::string("in.") + type.extension;
    rows.push_back({std::string("Whole") + type.name, file,
                    [&type](const auto& path) { return WriteWhole(type, path); }});
    rows.push_back({std::string("Cut") + type.name, file,
                    [&type](const auto& path) { return WriteCut(type, path); }});
    if (type.lengthField) {
      rows.push_back({std::string("Overstated") + type.name, file,
                      [&type](const auto& path) { return WriteOverstated(type, path); }});
    }
  }
  return rows;
}

class HostInput : public HostTest, public ::testing::WithParamInterface<InputCase> {};

// The input and a 16-bit WAV of the samples it stands for give the same
// output, and the input's peculiarity is reported or not as the row says.
TEST_P(HostInput, ProcessesAsTheSixteenBitFileItStandsFor) {
  const InputCase& row = GetParam();
  const Expected expected = row.write(work() / row.file);
  host::WriteAudioFile(work() / "reference.wav", expected.audio);

  const HostRun run = Run({"process", At(row.file), At("out.wav"), "--quiet", "--bits", "16"});
  const HostRun referenceRun = Run({"process", At("reference.wav"), At("reference-out.wav"), "--quiet"});

  ASSERT_EQ(run.exitStatus, 0) << run.err;
  ASSERT_EQ(referenceRun.exitStatus, 0) << referenceRun.err;
  EXPECT_EQ(host::ReadAudioFile(work() / "out.wav").samples,
            host::ReadAudioFile(work() / "reference-out.wav").samples);
  // Clipping is reported alike for both; the input's own lines come on top.
  std::vector<std::string> extraLines;
  for (const std::string& line : Lines(run.err)) {
    const bool libraryLine =
        !expected.libraryLine.empty() && line.find(expected.libraryLine) != std::string::npos;
    if (referenceRun.err.find(line) == std::string::npos && !libraryLine) {
      extraLines.push_back(line);
    }
  }
  if (expected.warning.empty()) {
    EXPECT_TRUE(extraLines.empty()) << run.err;
  } else {
    ASSERT_EQ(extraLines.size(), 1u) << run.err;
    EXPECT_EQ(extraLines[0].rfind("sonquet-host: warning: ", 0), 0u) << extraLines[0];
    for (const std::string& words : expected.warning) {
      EXPECT_NE(extraLines[0].find(words), std::string::npos) << extraLines[0];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, HostInput, ::testing::ValuesIn(InputCases()),
                         [](const auto& info) { return info.param.name; });

// Past 4 GiB, a length marked unknown (as a writer to a pipe leaves it, and
// so standard input brings it) is no 32-bit length: the samples run to the
// end of the file. Sparse files: only the headers are written.
using HostUnstatedLength = HostTest;

TEST_F(HostUnstatedLength, ReadsPastFourGigabytesToTheEnd) {
  constexpr int64_t kBeyond = (int64_t{1} << 32) + 1000 * kBlockAlign;
  struct Case {
    const char* name;
    const Container& type;
    uint64_t mark;
  };
  const Case cases[] = {
      {"wav, all ones", kContainers[0], 0xFFFFFFFF},
      {"wav, sox's mark", kContainers[0], 0x7FFFF000},
      {"rf64, no size", kContainers[1], 0},
      {"w64, all ones", kContainers[4], UINT64_MAX},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const std::filesystem::path path = work() / (std::string("big.") + row.type.extension);
    const host::AudioData clip = DamagedClip();
    WriteShorts(path, row.type.format, clip);
    WriteNumber(path, row.type.lengthField(FileText(path)), row.mark);
    if (row.type.extension == std::string("wav")) {
      WriteNumber(path, {4, 4, false, 1}, row.mark);  // the RIFF size too
    }
    const int64_t dataStart =
        static_cast<int64_t>(std::filesystem::file_size(path)) - kDamagedFrames * kBlockAlign;
    ASSERT_EQ(::truncate(path.c_str(), dataStart + kBeyond), 0);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    if (info.st_blocks * 512 > kBeyond / 2) {
      std::filesystem::remove(path);
      GTEST_SKIP() << "the file system here keeps no sparse files";
    }
    const host::AudioReader reader(path);
    EXPECT_EQ(reader.format().frames, kBeyond / kBlockAlign);
    std::filesystem::remove(path);
  }
}

// Buffers sized by the input's channels and --block stay bounded: a run
// that would need too much is refused before any work, and every run that is
// not refused fits in a modest memory limit, which each run here is given so
// that a regression fails instead of taking the machine's memory.

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SONQUET_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SONQUET_SANITIZED 1
#endif
#endif

constexpr rlim_t kAddressSpaceLimit = rlim_t{192} << 20;

// The environment with the sanitizers' own limits added: they reserve
// terabytes of address space at start, so no address-space limit can hold
// them.
std::vector<std::string> LimitedEnvironment() {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
#ifdef SONQUET_SANITIZED
  for (const char* name : {"ASAN_OPTIONS", "TSAN_OPTIONS"}) {
    const char* options = std::getenv(name);
    std::erase_if(environment, [&](const std::string& e) { return e.starts_with(std::string(name) + "="); });
    environment.push_back(std::string(name) + "=" + (options != nullptr ? options : "") +
                          ":hard_rss_limit_mb=1024:max_allocation_size_mb=512");
  }
#endif
  return environment;
}

HostRun RunWithMemoryLimit(std::vector<std::string> args, const std::filesystem::path& logs,
                           rlim_t addressSpace = kAddressSpaceLimit) {
  std::filesystem::create_directories(logs);
  const std::string out = (logs / "stdout").string();
  const std::string err = (logs / "stderr").string();
  args.insert(args.begin(), SONQUET_HOST_PATH);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = LimitedEnvironment();
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  // Only async-signal-safe calls between fork and exec.
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || outFd < 0 || errFd < 0) _exit(126);
    ::dup2(in, STDIN_FILENO);
    ::dup2(outFd, STDOUT_FILENO);
    ::dup2(errFd, STDERR_FILENO);
#ifdef SONQUET_SANITIZED
    (void)addressSpace;
#else
    const rlimit limit{addressSpace, addressSpace};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
#endif
    ::execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  EXPECT_GT(pid, 0) << "cannot fork";
  return FinishHost(pid, logs);
}

struct MemoryCase {
  const char* name;
  int32_t channels;
  int format;  // the input's encoding
  const char* block;
  // 0: the run fits; otherwise refused as a usage error naming the largest
  // block this input takes.
  int exitStatus;
  const char* largestBlock;
};

void PrintTo(const MemoryCase& row, std::ostream* out) { *out << row.name; }

const MemoryCase kMemoryCases[] = {
    // 20 KB declaring 1,024 channels asked for 32 GB at once.
    {"ThousandChannelsAtTheLargestBlock", 1024, SF_FORMAT_PCM_16, "1048576", 2, "16384"},
    {"ThousandChannelsOneFrameOverTheirLargest", 1024, SF_FORMAT_PCM_16, "16385", 2, "16384"},
    {"ThousandChannelsAtTheirLargestBlock", 1024, SF_FORMAT_PCM_16, "16384", 0, ""},
    {"SeventeenChannelsAtTheLargestBlock", 17, SF_FORMAT_PCM_16, "1048576", 2, "986895"},
    // Floats take the 24-bit path, whose samples take 4 bytes: half the frames.
    {"SixteenChannelsOfFloatsAtTheLargestBlock", 16, SF_FORMAT_FLOAT, "1048576", 2, "524288"},
    {"SixteenChannelsOfFloatsAtTheirLargestBlock", 16, SF_FORMAT_FLOAT, "524288", 0, ""},
    {"StereoFloatsAtTheLargestBlock", 2, SF_FORMAT_FLOAT, "1048576", 0, ""},
};

class HostMemory : public HostTest, public ::testing::WithParamInterface<MemoryCase> {
 protected:
  HostRun RunLimited(const std::vector<std::string>& args) {
    return RunWithMemoryLimit(args, work().parent_path() / ("limited-" + std::to_string(runs_++)));
  }

 private:
  int runs_ = 0;
};

TEST_P(HostMemory, RefusesWhatIsTooBigAndRunsTheRestWithinALimit) {
  const MemoryCase& row = GetParam();
  // A few frames: what is sized is the buffers, not the file.
  constexpr int64_t kFrames = 10;
  host::AudioData input;
  input.format = {kFrames, 48000, row.channels};
  for (int64_t i = 0; i < kFrames * row.channels; ++i) {
    input.samples.push_back(static_cast<int16_t>((i * 7919) % 20000 - 10000));
  }
  WriteShorts(work() / "in.wav", SF_FORMAT_WAV | row.format, input);
  const auto filesBefore = WorkFiles();

  const HostRun run =
      RunLimited({"process", At("in.wav"), At("out.wav"), "--quiet", "--block", row.block});

  EXPECT_EQ(run.exitStatus, row.exitStatus) << run.err;
  if (row.exitStatus != 0) {
    const std::vector<std::string> lines = Lines(run.err);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_EQ(lines[0].rfind("sonquet-host: --block: ", 0), 0u) << lines[0];
    for (const std::string& words : {std::to_string(row.channels) + " channels",
                                    std::string("at most ") + row.largestBlock}) {
      EXPECT_NE(lines[0].find(words), std::string::npos) << lines[0];
    }
    EXPECT_EQ(WorkFiles(), filesBefore);
    return;
  }
  const host::AudioData output = host::ReadAudioFile(work() / "out.wav");
  EXPECT_EQ(output.format.channels, row.channels);
  EXPECT_EQ(output.format.frames, kFrames);
  // Beyond two channels the audio passes through untouched.
  if (row.channels > 2) {
    EXPECT_EQ(output.samples, input.samples);
  }
}

INSTANTIATE_TEST_SUITE_P(Buffers, HostMemory, ::testing::ValuesIn(kMemoryCases),
                         [](const auto& info) { return std::string(info.param.name); });

class HostOutOfMemory : public HostTest {};

// Memory the system refuses ends the run in the host's own words.
TEST_F(HostOutOfMemory, SaysSoInOneLine) {
#ifdef SONQUET_SANITIZED
  GTEST_SKIP() << "sanitizers keep their own limits";
#endif
  WriteClip("in.wav");
  // Less than the read-ahead ring of the largest stereo blocks.
  constexpr rlim_t kTooLittle = rlim_t{64} << 20;
  const HostRun run = RunWithMemoryLimit(
      {"process", At("in.wav"), At("out.wav"), "--quiet", "--block", "1048576"},
      work().parent_path() / "limited", kTooLittle);

  EXPECT_EQ(run.exitStatus, 1) << run.err;
  const std::vector<std::string> lines = Lines(run.err);
  ASSERT_EQ(lines.size(), 1u) << run.err;
  EXPECT_EQ(lines[0].rfind("sonquet-host: ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[0].find("std::"), std::string::npos) << lines[0];
  EXPECT_FALSE(std::filesystem::exists(work() / "out.wav"));
}

// generate makes its signal as it writes it: a minute at the highest rate
// and channel count (368 MB) fits in the limit as well as a second does.
TEST_F(HostOutOfMemory, GenerateNeedsNoMoreForALongerSignal) {
  const HostRun run = RunWithMemoryLimit({"generate", "pink", "/dev/null", "--rate", "384000",
                                          "--channels", "8", "--seconds", "60"},
                                         work().parent_path() / "limited");

  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace sonquet::test

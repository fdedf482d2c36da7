// Every output type, decoded by two readers (libsndfile, and ffmpeg as a
// second one) and compared with the 16-bit result, which the test reads
// from a raw file by hand: lossless types sample for sample, lossy ones by
// the tones of a test signal, each channel with tones of its own.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "scoped_environment.h"

namespace sonquet::test {
namespace {

std::string Quoted(const std::string& word) { return "'" + word + "'"; }

bool HasTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null").c_str()) == 0;
}

// Samples scaled so that 1.0 is full scale, interleaved.
struct Decoded {
  int32_t sampleRate = 0;
  int32_t channels = 0;
  std::vector<double> samples;

  int64_t frames() const { return static_cast<int64_t>(samples.size()) / channels; }
};

// How a headerless file is to be read: 16-bit little-endian samples.
struct RawLayout {
  int32_t sampleRate = 0;
  int32_t channels = 0;
};

Decoded ReadWithLibsndfile(const std::filesystem::path& file, const RawLayout* raw = nullptr) {
  SF_INFO info{};
  if (raw != nullptr) {
    info.samplerate = raw->sampleRate;
    info.channels = raw->channels;
    info.format = SF_FORMAT_RAW | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE;
  }
  Decoded decoded;
  SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &info);
  EXPECT_NE(sound, nullptr) << file << ": " << sf_strerror(nullptr);
  if (sound == nullptr) return decoded;
  decoded.sampleRate = info.samplerate;
  decoded.channels = info.channels;
  std::vector<double> chunk(static_cast<size_t>(4096 * info.channels));
  for (sf_count_t got; (got = sf_readf_double(sound, chunk.data(), 4096)) > 0;) {
    decoded.samples.insert(decoded.samples.end(), chunk.begin(),
                           chunk.begin() + got * info.channels);
  }
  sf_close(sound);
  return decoded;
}

// ffmpeg decodes into a WAV file of its own (16-bit for lossless types,
// float for lossy ones), which libsndfile then only unpacks.
Decoded ReadWithFfmpeg(const std::filesystem::path& file, bool lossless,
                       const RawLayout* raw = nullptr) {
  const std::filesystem::path decoded = file.string() + ".ffmpeg.wav";
  const std::filesystem::path errors = file.string() + ".ffmpeg.err";
  std::string command = "ffmpeg -nostdin -v error -y ";
  if (raw != nullptr) {
    command += "-f s16le -ar " + std::to_string(raw->sampleRate) + " -ac " +
               std::to_string(raw->channels) + " ";
  }
  command += "-i " + Quoted(file.string()) + " -c:a " +
             (lossless ? "pcm_s16le " : "pcm_f32le ") + Quoted(decoded.string()) + " 2>" +
             Quoted(errors.string());
  const int status = std::system(command.c_str());
  EXPECT_EQ(status, 0) << command << "\n" << FileText(errors);
  if (status != 0) return {};
  return ReadWithLibsndfile(decoded);
}

// A sine fit: the amplitudes of the given frequencies in one channel, and
// what is left once they are taken out (codec noise, or nothing but noise).
struct ToneFit {
  std::vector<double> amplitudes;  // full scale 1.0
  double signalToResidualDb = 0.0;
};

// Least squares over the middle three quarters, away from an encoder's
// start and end; cosine and sine per tone take up any delay.
ToneFit FitTones(const Decoded& audio, int32_t channel, const std::vector<double>& frequencies) {
  const int64_t frames = audio.frames();
  const int64_t first = frames / 8;
  const int64_t last = frames - frames / 8;
  const size_t terms = 2 * frequencies.size() + 1;  // and a constant
  std::vector<double> basis(terms);
  const auto fillBasis = [&](int64_t frame) {
    for (size_t k = 0; k < frequencies.size(); ++k) {
      const double phase = 2.0 * std::numbers::pi * frequencies[k] *
                           static_cast<double>(frame) / audio.sampleRate;
      basis[2 * k] = std::cos(phase);
      basis[2 * k + 1] = std::sin(phase);
    }
    basis[terms - 1] = 1.0;
  };
  // Normal equations, solved by Gaussian elimination with pivoting.
  std::vector<std::vector<double>> system(terms, std::vector<double>(terms + 1, 0.0));
  for (int64_t frame = first; frame < last; ++frame) {
    fillBasis(frame);
    const double sample = audio.samples[static_cast<size_t>(frame * audio.channels + channel)];
    for (size_t row = 0; row < terms; ++row) {
      for (size_t column = 0; column < terms; ++column) {
        system[row][column] += basis[row] * basis[column];
      }
      system[row][terms] += basis[row] * sample;
    }
  }
  for (size_t pivot = 0; pivot < terms; ++pivot) {
    size_t best = pivot;
    for (size_t row = pivot + 1; row < terms; ++row) {
      if (std::abs(system[row][pivot]) > std::abs(system[best][pivot])) best = row;
    }
    std::swap(system[pivot], system[best]);
    for (size_t row = 0; row < terms; ++row) {
      if (row == pivot) continue;
      const double factor = system[row][pivot] / system[pivot][pivot];
      for (size_t column = pivot; column <= terms; ++column) {
        system[row][column] -= factor * system[pivot][column];
      }
    }
  }
  std::vector<double> weights(terms);
  for (size_t row = 0; row < terms; ++row) weights[row] = system[row][terms] / system[row][row];

  ToneFit fit;
  for (size_t k = 0; k < frequencies.size(); ++k) {
    fit.amplitudes.push_back(std::hypot(weights[2 * k], weights[2 * k + 1]));
  }
  double modelEnergy = 0.0;
  double residualEnergy = 0.0;
  for (int64_t frame = first; frame < last; ++frame) {
    fillBasis(frame);
    double model = 0.0;
    for (size_t term = 0; term < terms; ++term) model += weights[term] * basis[term];
    const double sample = audio.samples[static_cast<size_t>(frame * audio.channels + channel)];
    modelEnergy += model * model;
    residualEnergy += (sample - model) * (sample - model);
  }
  fit.signalToResidualDb = 10.0 * std::log10(modelEnergy / std::max(residualEnergy, 1e-30));
  return fit;
}

// The left channel (and a mono file's only one) carries the first two
// tones, the right the other two: a swap, a mix-down or a lost channel shows.
// 80 Hz and 700 Hz lie on the default bass boost's slope, which changes them
// by several dB: output that was never filtered fails as well.
const std::vector<double> kToneHz = {80.0, 1250.0, 700.0, 3100.0};
constexpr double kToneAmplitude = 0.1;  // -20 dBFS each
constexpr double kSeconds = 1.0;

// Lossy bounds. The codecs at their default settings keep these tones about
// 40 dB above what they add; noise at any level fails by far.
constexpr double kLeastSignalToResidualDb = 25.0;
constexpr double kMostToneErrorDb = 1.0;
constexpr double kMostAbsentTone = 0.001;  // -60 dBFS

bool ToneInChannel(size_t tone, int32_t channel) { return (tone / 2) == (channel == 0 ? 0u : 1u); }

void WriteToneInput(const std::filesystem::path& file, int32_t sampleRate, int32_t channels) {
  const auto frames = static_cast<int64_t>(kSeconds * sampleRate);
  std::vector<int16_t> samples(static_cast<size_t>(frames * channels));
  for (int64_t frame = 0; frame < frames; ++frame) {
    for (int32_t channel = 0; channel < channels; ++channel) {
      double value = 0.0;
      for (size_t tone = 0; tone < kToneHz.size(); ++tone) {
        if (!ToneInChannel(tone, channel)) continue;
        value += kToneAmplitude * std::sin(2.0 * std::numbers::pi * kToneHz[tone] *
                                           static_cast<double>(frame) / sampleRate);
      }
      samples[static_cast<size_t>(frame * channels + channel)] =
          static_cast<int16_t>(std::lround(value * 32767.0));
    }
  }
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* sound = sf_open(file.c_str(), SFM_WRITE, &info);
  ASSERT_NE(sound, nullptr) << sf_strerror(nullptr);
  ASSERT_EQ(sf_writef_short(sound, samples.data(), frames), frames);
  sf_close(sound);
}

struct OutputTypeCase {
  const char* name;
  const char* out;  // a file name in the work folder, or "-"
  std::vector<std::string> options;
  int32_t channels;
  int32_t sampleRate;
  bool lossless;
  bool raw = false;          // headerless samples
  int32_t writtenRate = 0;   // when the type cannot hold the input's rate
};

void PrintTo(const OutputTypeCase& row, std::ostream* out) { *out << row.name; }

class HostOutputTypes : public HostTest, public ::testing::WithParamInterface<OutputTypeCase> {
 protected:
  void SetUp() override {
    const OutputTypeCase& row = GetParam();
    ASSERT_TRUE(HasTool("ffmpeg")) << "ffmpeg is missing: scripts/install-packages.sh installs it";
    WriteToneInput(work() / "in.wav", row.sampleRate, row.channels);
    const HostRun result = Run({"process", At("in.wav"), At("result.raw"), "--quiet"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const RawLayout layout{row.sampleRate, row.channels};
    result_ = ReadWithLibsndfile(work() / "result.raw", &layout);
    ASSERT_EQ(result_.frames(), static_cast<int64_t>(kSeconds * row.sampleRate));
  }

  Decoded result_;  // the 16-bit result, as raw samples
};

TEST_P(HostOutputTypes, DecodesToTheSixteenBitResult) {
  const OutputTypeCase& row = GetParam();
  const bool toStandardOutput = std::string(row.out) == "-";
  std::vector<std::string> args = {"process", At("in.wav"), toStandardOutput ? "-" : At(row.out)};
  args.insert(args.end(), row.options.begin(), row.options.end());
  const HostRun run = Run(args);
  ASSERT_EQ(run.exitStatus, 0) << run.err;

  std::filesystem::path file = work() / row.out;
  if (toStandardOutput) {
    file = work() / (row.raw ? "stdout.raw" : "stdout.audio");
    std::ofstream(file, std::ios::binary) << run.out;
  }
  const std::string summary = toStandardOutput ? run.err : run.out;
  const int32_t writtenRate = row.writtenRate != 0 ? row.writtenRate : row.sampleRate;
  if (row.writtenRate != 0) {
    EXPECT_NE(summary.find("resampled to " + std::to_string(writtenRate) + " Hz"),
              std::string::npos)
        << summary;
  } else {
    EXPECT_EQ(summary.find("resampled"), std::string::npos) << summary;
  }

  const RawLayout layout{row.sampleRate, row.channels};
  const RawLayout* raw = row.raw ? &layout : nullptr;
  struct Reader {
    const char* name;
    Decoded decoded;
  };
  const Reader readers[] = {{"libsndfile", ReadWithLibsndfile(file, raw)},
                            {"ffmpeg", ReadWithFfmpeg(file, row.lossless, raw)}};
  for (const Reader& reader : readers) {
    SCOPED_TRACE(reader.name);
    const Decoded& decoded = reader.decoded;
    ASSERT_EQ(decoded.channels, row.channels);
    // Opus itself runs at 48 kHz, and ffmpeg decodes every Opus file at
    // that rate; libsndfile gives the rate the file's header names.
    const bool opusByFfmpeg = reader.name == std::string("ffmpeg") &&
                              std::filesystem::path(row.out).extension() == ".opus";
    const int32_t decodedRate = opusByFfmpeg ? 48000 : writtenRate;
    ASSERT_EQ(decoded.sampleRate, decodedRate);
    if (row.lossless) {
      EXPECT_EQ(decoded.samples, result_.samples) << "not sample for sample the result";
      continue;
    }
    // About the result's length at the written rate: codecs may add a frame
    // of their own, not more.
    const double expectedFrames = static_cast<double>(result_.frames()) * decodedRate /
                                  row.sampleRate;
    EXPECT_NEAR(static_cast<double>(decoded.frames()), expectedFrames, 0.05 * decodedRate);
    for (int32_t channel = 0; channel < row.channels; ++channel) {
      SCOPED_TRACE(testing::Message() << "channel " << channel);
      const ToneFit expected = FitTones(result_, channel, kToneHz);
      const ToneFit got = FitTones(decoded, channel, kToneHz);
      EXPECT_GE(got.signalToResidualDb, kLeastSignalToResidualDb);
      for (size_t tone = 0; tone < kToneHz.size(); ++tone) {
        SCOPED_TRACE(testing::Message() << kToneHz[tone] << " Hz");
        if (ToneInChannel(tone, channel)) {
          EXPECT_NEAR(20.0 * std::log10(got.amplitudes[tone] / expected.amplitudes[tone]), 0.0,
                      kMostToneErrorDb);
        } else {
          EXPECT_LT(got.amplitudes[tone], kMostAbsentTone);
        }
      }
    }
  }
}

OutputTypeCase Lossless(const char* name, const char* out, int32_t channels,
                        std::vector<std::string> options = {}, bool raw = false) {
  return {name, out, std::move(options), channels, 44100, true, raw};
}

OutputTypeCase Lossy(const char* name, const char* out, int32_t channels, int32_t rate,
                     int32_t writtenRate = 0) {
  return {name, out, {}, channels, rate, false, false, writtenRate};
}

const OutputTypeCase kOutputTypeCases[] = {
    Lossless("WavMono", "out.wav", 1),
    Lossless("WavStereo", "out.wav", 2),
    Lossless("AiffMono", "out.aiff", 1),
    Lossless("AiffStereo", "out.aiff", 2),
    Lossless("CafMono", "out.caf", 1),
    Lossless("CafStereo", "out.caf", 2),
    Lossless("W64Mono", "out.w64", 1),
    Lossless("W64Stereo", "out.w64", 2),
    Lossless("AuMono", "out.au", 1),
    Lossless("AuStereo", "out.au", 2),
    Lossless("FlacMono", "out.flac", 1),
    Lossless("FlacStereo", "out.flac", 2),
    Lossless("RawMono", "out.raw", 1, {}, true),
    Lossless("RawStereo", "out.raw", 2, {}, true),
    Lossless("StandardOutputMono", "-", 1),
    Lossless("StandardOutputStereo", "-", 2),
    Lossless("StandardOutputAuStereo", "-", 2, {"--output-type", "au"}),
    Lossless("StandardOutputRawStereo", "-", 2, {"--output-type", "raw"}, true),
    Lossy("OggMono", "out.ogg", 1, 44100),
    Lossy("OggStereo", "out.ogg", 2, 44100),
    Lossy("Mp3Mono", "out.mp3", 1, 44100),
    Lossy("Mp3Stereo", "out.mp3", 2, 44100),
    Lossy("Mp3Stereo48k", "out.mp3", 2, 48000),
    Lossy("OpusMono", "out.opus", 1, 44100, 48000),
    Lossy("OpusStereo", "out.opus", 2, 44100, 48000),
    Lossy("OpusStereo96k", "out.opus", 2, 96000, 48000),
    Lossy("OpusStereo48k", "out.opus", 2, 48000),
    Lossy("OpusMono16k", "out.opus", 1, 16000),
};

INSTANTIATE_TEST_SUITE_P(Types, HostOutputTypes, ::testing::ValuesIn(kOutputTypeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A type that cannot hold the input's rate or channel count is refused as a
// usage error, before anything is read, filtered or written.
struct OutputLimitCase {
  const char* name;
  const char* out;
  int32_t sampleRate;
  int32_t channels;
  const char* reason;  // what the message names
};

void PrintTo(const OutputLimitCase& row, std::ostream* out) { *out << row.name; }

class HostOutputLimits : public HostTest, public ::testing::WithParamInterface<OutputLimitCase> {};

TEST_P(HostOutputLimits, RefusesWhatTheTypeCannotHoldBeforeAnyWork) {
  const OutputLimitCase& row = GetParam();
  SF_INFO info{};
  info.samplerate = row.sampleRate;
  info.channels = row.channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* sound = sf_open(At("in.wav").c_str(), SFM_WRITE, &info);
  ASSERT_NE(sound, nullptr) << sf_strerror(nullptr);
  const std::vector<int16_t> silence(static_cast<size_t>(row.channels) * 4800, 0);
  sf_writef_short(sound, silence.data(), 4800);
  sf_close(sound);
  const auto before = WorkFiles();

  const HostRun run = Run({"process", At("in.wav"), At(row.out)});

  EXPECT_EQ(run.exitStatus, 2) << run.err;
  EXPECT_EQ(run.out, "") << "no summary: nothing was done";
  const std::vector<std::string> lines = Lines(run.err);
  ASSERT_EQ(lines.size(), 1u) << run.err;
  EXPECT_EQ(lines[0].rfind("sonquet-host: " + At(row.out) + ": ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(row.reason), std::string::npos) << lines[0];
  EXPECT_EQ(WorkFiles(), before);
}

const OutputLimitCase kOutputLimitCases[] = {
    {"Mp3At96k", "out.mp3", 96000, 2, "96000 Hz"},
    {"Mp3At11k", "out.mp3", 11000, 1, "11000 Hz"},
    {"Mp3ThreeChannels", "out.mp3", 44100, 3, "3 channels"},
    {"FlacNineChannels", "out.flac", 44100, 9, "9 channels"},
    {"FlacAt700k", "out.flac", 700000, 1, "700000 Hz"},
    {"OggAt384k", "out.ogg", 384000, 2, "384000 Hz"},
    {"Ogg256Channels", "out.ogg", 8000, 256, "256 channels"},
    {"Opus256Channels", "out.opus", 48000, 256, "256 channels"},
};

INSTANTIATE_TEST_SUITE_P(Types, HostOutputLimits, ::testing::ValuesIn(kOutputLimitCases),
                         [](const auto& info) { return std::string(info.param.name); });

using HostGenerateLimits = HostTest;

// generate checks the same limits before making its signal.
TEST_F(HostGenerateLimits, RefusesARateTheTypeCannotHold) {
  const HostRun run = Run({"generate", "sweep", At("out.mp3"), "--rate", "96000"});
  EXPECT_EQ(run.exitStatus, 2) << run.err;
  EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
  EXPECT_NE(run.err.find("96000 Hz"), std::string::npos) << run.err;
  EXPECT_TRUE(WorkFiles().empty());
}

// The host at the head of a shell pipeline, with standard output a pipe.
class HostOutputPipes : public HostTest {
 protected:
  struct PipedRun {
    HostRun host;
    int readerStatus = -1;
    std::string readerErr;
  };

  void SetUp() override {
    WriteClip("in.wav");
    const HostRun result = Run({"process", At("in.wav"), At("result.raw"), "--quiet"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const RawLayout layout{44100, 2};
    result_ = ReadWithLibsndfile(work() / "result.raw", &layout);
  }

  // `reader` is a shell command that reads the host's standard output.
  PipedRun RunPiped(const std::vector<std::string>& args, const std::string& reader) {
    const std::filesystem::path logs = work().parent_path() / "pipe-logs";
    std::filesystem::create_directories(logs);
    std::string host = Quoted(SONQUET_HOST_PATH);
    for (const std::string& arg : args) host += " " + Quoted(arg);
    const std::string command = "{ " + host + " </dev/null 2>" + Quoted((logs / "host.err").string()) +
                                "; echo $? >" + Quoted((logs / "host.status").string()) + "; } | " +
                                reader + " 2>" + Quoted((logs / "reader.err").string());
    PipedRun run;
    const int status = std::system(command.c_str());
    run.readerStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.readerErr = FileText(logs / "reader.err");
    run.host.exitStatus = std::atoi(FileText(logs / "host.status").c_str());
    run.host.err = FileText(logs / "host.err");
    return run;
  }

  Decoded result_;
};

// sox recognises a stream by the bytes its first read returns.
TEST_F(HostOutputPipes, SoxReadsTheStreamAsItWouldItsOwn) {
  ASSERT_TRUE(HasTool("sox")) << "sox is missing: scripts/install-packages.sh installs it";
  for (const char* type : {"wav", "au"}) {
    SCOPED_TRACE(type);
    const std::filesystem::path flac = work() / (std::string(type) + ".flac");
    const PipedRun run = RunPiped({"process", At("in.wav"), "-", "--output-type", type},
                                  "sox - " + Quoted(flac.string()));
    EXPECT_EQ(run.host.exitStatus, 0) << run.host.err;
    EXPECT_EQ(run.readerStatus, 0) << run.readerErr;
    EXPECT_EQ(run.readerErr, "") << "sox warns of nothing";
    EXPECT_EQ(ReadWithLibsndfile(flac).samples, result_.samples);
  }
}

// /dev/stdout names standard output, which may be a pipe that cannot be
// reopened or replaced: it is written as - is.
TEST_F(HostOutputPipes, DevStdoutIsStandardOutput) {
  const std::filesystem::path captured = work() / "captured.wav";
  const PipedRun run = RunPiped({"process", At("in.wav"), "/dev/stdout"},
                                "cat >" + Quoted(captured.string()));
  ASSERT_EQ(run.host.exitStatus, 0) << run.host.err;
  EXPECT_NE(run.host.err.find("frames"), std::string::npos) << "the summary goes to stderr";
  EXPECT_EQ(ReadWithLibsndfile(captured).samples, result_.samples);

  const PipedRun generated = RunPiped({"generate", "impulse", "/dev/stdout", "--seconds", "0.01"},
                                      "cat >" + Quoted(captured.string()));
  ASSERT_EQ(generated.host.exitStatus, 0) << generated.host.err;
  EXPECT_EQ(ReadWithLibsndfile(captured).frames(), 441);
}

uint64_t LittleAt(const std::string& bytes, size_t at, int size) {
  uint64_t value = 0;
  for (int i = size; i-- > 0;) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
  }
  return value;
}

// The size a RIFF or RF64 data chunk states (RF64's from its ds64 chunk).
uint64_t StatedDataBytes(const std::string& file) {
  const bool rf64 = file.compare(0, 4, "RF64") == 0;
  for (size_t at = 12; at + 8 <= file.size();) {
    const uint64_t size = LittleAt(file, at + 4, 4);
    if (file.compare(at, 4, "data") == 0) return rf64 ? LittleAt(file, 28, 8) : size;
    at += 8 + static_cast<size_t>(size + (size & 1));
  }
  return 0;
}

// What sox reads of a file: its frames, and anything it warns of.
struct SoxInfo {
  int64_t frames = -1;
  std::string warnings;
};
SoxInfo ReadWithSox(const std::filesystem::path& file) {
  const std::string out = file.string() + ".sox.out";
  const std::string err = file.string() + ".sox.err";
  SoxInfo info;
  if (std::system(("sox --i -s " + Quoted(file.string()) + " >" + Quoted(out) + " 2>" +
                   Quoted(err))
                      .c_str()) == 0) {
    info.frames = std::atoll(FileText(out).c_str());
  }
  info.warnings = FileText(err);
  return info;
}

// A WAV output states its sizes in a RIFF header while they fit one, and
// becomes RF64 beyond; SONQUET_HOST_TEST_RIFF_LIMIT stands in for 4 GiB.
// Standard output redirected to a file is finished as a named OUT is.
TEST_F(HostOutputPipes, WavBecomesRf64PastWhatARiffHeaderStates) {
  ASSERT_TRUE(HasTool("sox")) << "sox is missing: scripts/install-packages.sh installs it";
  ASSERT_TRUE(HasTool("ffmpeg")) << "ffmpeg is missing: scripts/install-packages.sh installs it";
  struct Case {
    const char* limit;  // null: the real one
    const char* magic;
  };
  for (const Case& row : {Case{nullptr, "RIFF"}, Case{"1000", "RF64"}}) {
    const ScopedEnvironment limit("SONQUET_HOST_TEST_RIFF_LIMIT", row.limit);
    for (const bool toStandardOutput : {false, true}) {
      SCOPED_TRACE(std::string(row.magic) + (toStandardOutput ? " on standard output" : " file"));
      const std::filesystem::path out = work() / (std::string(row.magic) + ".wav");
      const HostRun run = Run({"process", At("in.wav"), toStandardOutput ? "-" : out.string(),
                               "--quiet"});
      ASSERT_EQ(run.exitStatus, 0) << run.err;
      if (toStandardOutput) std::ofstream(out, std::ios::binary) << run.out;
      const std::string bytes = FileText(out);
      EXPECT_EQ(bytes.substr(0, 4), row.magic);
      const uint64_t riffBytes =
          std::string(row.magic) == "RF64" ? LittleAt(bytes, 20, 8) : LittleAt(bytes, 4, 4);
      EXPECT_EQ(riffBytes, bytes.size() - 8);
      EXPECT_EQ(StatedDataBytes(bytes), result_.samples.size() * 2);
      EXPECT_EQ(ReadWithLibsndfile(out).samples, result_.samples);
      EXPECT_EQ(ReadWithFfmpeg(out, true).samples, result_.samples);
      const SoxInfo sox = ReadWithSox(out);
      EXPECT_EQ(sox.frames, result_.frames());
      EXPECT_EQ(sox.warnings, "");
    }
  }
}

// Types that must seek back are written to standard output when it is a
// file, finished as they would be under a name; a pipe still refuses them.
TEST_F(HostOutputPipes, StandardOutputToAFileTakesEveryLosslessType) {
  for (const char* type : {"wav", "au", "flac", "w64", "aiff", "caf"}) {
    SCOPED_TRACE(type);
    const HostRun run = Run({"process", At("in.wav"), "-", "--quiet", "--output-type", type});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::filesystem::path out = work() / (std::string("out.") + type);
    std::ofstream(out, std::ios::binary) << run.out;
    EXPECT_EQ(ReadWithLibsndfile(out).samples, result_.samples);
    if (HasTool("sox") && std::string(type) != "caf") {
      const SoxInfo sox = ReadWithSox(out);
      EXPECT_EQ(sox.frames, result_.frames());
      // sox notes libsndfile's 24-byte AU header, named OUT or not.
      if (std::string(type) != "au") {
        EXPECT_EQ(sox.warnings, "");
      }
    }
  }
  const PipedRun piped = RunPiped({"process", At("in.wav"), "-", "--output-type", "flac"},
                                  "cat >/dev/null");
  EXPECT_EQ(piped.host.exitStatus, 2) << piped.host.err;
  EXPECT_NE(piped.host.err.find("--output-type"), std::string::npos) << piped.host.err;
}

// The positions a WAV input states for its channels (its channel mask) come
// out in a WAV OUT too, for layouts other than a count's default.
TEST_F(HostOutputPipes, WavKeepsTheChannelPositions) {
  const std::vector<std::vector<int>> layouts = {
      // 5.1 with side channels: ffmpeg's "5.1", mask 0x60F.
      {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_CENTER, SF_CHANNEL_MAP_LFE,
       SF_CHANNEL_MAP_SIDE_LEFT, SF_CHANNEL_MAP_SIDE_RIGHT},
      {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_REAR_LEFT,
       SF_CHANNEL_MAP_REAR_RIGHT},
      {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_LFE},
  };
  for (const std::vector<int>& layout : layouts) {
    const auto channels = static_cast<int>(layout.size());
    SCOPED_TRACE(std::to_string(channels) + " channels");
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = channels;
    info.format = SF_FORMAT_WAVEX | SF_FORMAT_PCM_16;
    const std::filesystem::path in = work() / "positioned.wav";
    SNDFILE* file = sf_open(in.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<int> map = layout;
    ASSERT_EQ(sf_command(file, SFC_SET_CHANNEL_MAP_INFO, map.data(),
                         static_cast<int>(map.size() * sizeof(int))),
              SF_TRUE);
    std::vector<int16_t> samples(static_cast<size_t>(4410 * channels), 100);
    sf_writef_short(file, samples.data(), 4410);
    sf_close(file);

    const std::filesystem::path out = work() / "positioned-out.wav";
    const HostRun run = Run({"process", in.string(), out.string(), "--quiet"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    SF_INFO outInfo{};
    file = sf_open(out.c_str(), SFM_READ, &outInfo);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<int> kept(layout.size(), -1);
    const int stated = sf_command(file, SFC_GET_CHANNEL_MAP_INFO, kept.data(),
                                  static_cast<int>(kept.size() * sizeof(int)));
    sf_close(file);
    EXPECT_EQ(stated, SF_TRUE);
    EXPECT_EQ(kept, layout);
  }
}

}  // namespace
}  // namespace sonquet::test

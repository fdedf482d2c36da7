// Both effects' output through the loaded DLL, bit for bit what the Linux
// suites assert. Parameters reach the library as a user's would: stored in
// the registry and loaded by init, and q written through privateData.
#include <string>
#include <vector>

#include "phases.h"
#include "plugin_library.h"
#include "processing.h"
#include "settings_registry.h"

namespace sonquet::hosttest {

namespace {

namespace vectors = test::reference;
using plugin::DSPModule;

// Stored q is q x 100, so 100 is a Q of 1.
constexpr int32_t kStoredUnitQ = 100;

// The && skips init when storing fails. Callers return early on false, so no check runs against
// settings that were never stored.
bool UseSettings(Checks& checks, PluginLibrary& plugin, const StoredSettings& settings) {
  return checks.That(StoreSettings(settings), "storing the settings") && plugin.InitBoth(checks);
}

// Converts q to stored hundredths, rounding half up for positive q: 2.5 gives 250.5, which
// truncates to 250.
int32_t StoredQ(double q) { return static_cast<int32_t>(q * 100.0 + 0.5); }

void CheckDefaultShelf(Checks& checks, PluginLibrary& plugin) {
  // The Bass Boost defaults with unit q and type 0.
  if (!UseSettings(checks, plugin,
                   {vectors::kDefaultFrequencyHz, vectors::kDefaultGainDb, kStoredUnitQ, 0})) {
    return;
  }
  const DSPModule& boost = plugin.boost();
  checks.Equal(NoiseChecksum(boost, 1), vectors::kDefaultShelfNoise.mono, "Bass Boost noise, mono");
  checks.Equal(NoiseChecksum(boost, 2), vectors::kDefaultShelfNoise.stereo,
               "Bass Boost noise, stereo");

  // Each case restarts the histories, so its single output sample depends only on its own input
  // and not on the previous case.
  for (const vectors::SampleCase& c : vectors::kDefaultShelfFirstSamples) {
    RestartHistories(boost);
    std::vector<int16_t> samples = {c.input};
    Process(boost, samples);
    checks.Equal(samples[0], c.output, "Bass Boost first sample of " + std::to_string(c.input));
  }

  for (const vectors::ConstantInputRamp& ramp : vectors::kDefaultShelfRamps) {
    const std::string name = "Bass Boost ramp of " + std::to_string(ramp.input);
    RestartHistories(boost);
    // The reference rail frame must lie inside these 400 frames for the indexing below to stay in
    // range.
    std::vector<int16_t> samples(400, ramp.input);
    checks.Equal(Process(boost, samples), 400, name + ": frames returned");
    checks.Equal(std::vector<int16_t>(samples.begin(), samples.begin() + 3),
                 Samples(ramp.firstOutputs), name + ": first outputs");
    const std::size_t railFrame = vectors::kDefaultShelfRailFrame;
    // The frame before railFrame must not already be on the rail, so the output first reaches it
    // at railFrame and not earlier.
    checks.That(samples[railFrame - 1] != ramp.rail, name + ": below the rail before its frame");
    // Walks forward while the output equals the rail. Ending at the buffer's size means every
    // frame from railFrame to the end sat on the rail.
    std::size_t onRail = railFrame;
    while (onRail < samples.size() && samples[onRail] == ramp.rail) ++onRail;
    checks.Equal(static_cast<int64_t>(onRail), static_cast<int64_t>(samples.size()),
                 name + ": on the rail up to frame");
  }
}

void CheckWorkedDesign(Checks& checks, PluginLibrary& plugin, const vectors::WorkedDesign& w) {
  const vectors::FilterSettings& s = w.settings;
  // The label names the stored q, the number the registry actually holds.
  const std::string name = "Variable Filters type " + std::to_string(s.type) + ", q stored " +
                           std::to_string(StoredQ(s.q));
  if (!UseSettings(checks, plugin, {s.frequencyHz, s.gainDb, StoredQ(s.q), s.type})) return;
  // Confirms init loaded q from its stored hundredths before any output is compared.
  checks.Equal(plugin.q(), s.q, name + ": q loaded");
  const DSPModule& filters = plugin.filters();
  // The impulse response is compared sample by sample over the reference's own length, then the
  // noise checksums in both layouts.
  checks.Equal(ImpulseResponse(filters, w.impulseResponse.size()), Samples(w.impulseResponse),
               name + ": impulse response");
  checks.Equal(NoiseChecksum(filters, 1), w.noise.mono, name + ": noise, mono");
  checks.Equal(NoiseChecksum(filters, 2), w.noise.stereo, name + ": noise, stereo");
}

void CheckLowshelfIsTheBassBoostShelf(Checks& checks, PluginLibrary& plugin) {
  // Type 5 for the Variable Filters at the Bass Boost frequency, gain and Q must give the Bass
  // Boost shelf's mono noise checksum.
  constexpr int32_t kLowshelf = 5;
  if (!UseSettings(
          checks, plugin,
          {vectors::kDefaultFrequencyHz, vectors::kDefaultGainDb, kStoredUnitQ, kLowshelf})) {
    return;
  }
  checks.Equal(NoiseChecksum(plugin.filters(), 1), vectors::kDefaultShelfNoise.mono,
               "Lowshelf at the Bass Boost defaults, noise");
}

void CheckPreampLevels(Checks& checks, PluginLibrary& plugin) {
  struct Level {
    int32_t gainDb;
    std::vector<int16_t> input;
    std::vector<int16_t> output;
  };
  // Each level runs one buffer through type 0. At 0 dB the output equals the input; at the cut and
  // default gains it equals the reference outputs.
  const Level levels[] = {
      {0, Samples(vectors::kPreampInputs), Samples(vectors::kPreampInputs)},
      {vectors::kPreampCutDb, Samples(vectors::kPreampInputs), Samples(vectors::kPreampCutOutputs)},
      {vectors::kDefaultGainDb,
       {vectors::kPreampDefaultLevel.input},
       {vectors::kPreampDefaultLevel.output}},
  };
  for (const Level& level : levels) {
    // Frequency 1000 and unit q stay fixed, so only the gain differs between levels.
    if (!UseSettings(checks, plugin, {1000, level.gainDb, kStoredUnitQ, 0})) return;
    std::vector<int16_t> samples = level.input;
    // Restarting after init keeps one level's histories out of the next.
    RestartHistories(plugin.filters());
    Process(plugin.filters(), samples);
    checks.Equal(samples, level.output, "Global Preamp at " + std::to_string(level.gainDb) + " dB");
  }
}

void CheckQWrittenByTheHost(Checks& checks, PluginLibrary& plugin) {
  // Below the floor: designed with Q 1, histories carried to the next call.
  const vectors::WorkedDesign& lowpass = vectors::kWorkedTypes[1];
  // Init stores and loads q as 100, and the next line overwrites it through the host's pointer.
  // The design then uses the written value.
  if (!UseSettings(checks, plugin, {1000, 6, kStoredUnitQ, 1})) return;
  plugin.q() = vectors::kQBelowFloor;
  // Compared with the first four samples of the second worked design's impulse response.
  const std::vector<int16_t> first = ImpulseResponse(plugin.filters(), 4);
  checks.Equal(
      first,
      std::vector<int16_t>(lowpass.impulseResponse.begin(), lowpass.impulseResponse.begin() + 4),
      "Lowpass with q below the floor, first impulse");
  // No RestartHistories here. This impulse runs on the histories the first call left, so its
  // expected output is a separate reference.
  std::vector<int16_t> second = {vectors::kImpulseHeight, 0, 0, 0};
  Process(plugin.filters(), second);
  checks.Equal(second, Samples(vectors::kLowpassSecondImpulse),
               "Lowpass with q below the floor, second impulse");

  // A narrower Q written after init is what the next call designs with.
  const vectors::WorkedDesign& narrow = vectors::kNarrowPeaking;
  // Init runs again with the narrow design's type, and its stored q of 100 is then replaced by the
  // narrow q.
  if (!UseSettings(checks, plugin, {1000, 6, kStoredUnitQ, narrow.settings.type})) return;
  plugin.q() = narrow.settings.q;
  checks.Equal(ImpulseResponse(plugin.filters(), narrow.impulseResponse.size()),
               Samples(narrow.impulseResponse), "Peaking with the host's q");
}

void CheckUndefinedTypes(Checks& checks, PluginLibrary& plugin) {
  // For each undefined type, three input samples come back as three frames of zeros.
  for (int32_t type : vectors::kUndefinedTypes) {
    if (!UseSettings(checks, plugin, {1000, 6, kStoredUnitQ, type})) return;
    std::vector<int16_t> samples = Samples(vectors::kSilencedInput);
    checks.Equal(Process(plugin.filters(), samples), 3, "type " + std::to_string(type) + " frames");
    checks.Equal(samples, std::vector<int16_t>(3, 0), "type " + std::to_string(type) + " output");
  }
}

void CheckUntouchedFormats(Checks& checks, PluginLibrary& plugin) {
  if (!UseSettings(checks, plugin, {1000, 6, kStoredUnitQ, 2})) return;
  // Both modules run the same format cases, and the effect name is picked by comparing addresses.
  for (const DSPModule* module : {&plugin.boost(), &plugin.filters()}) {
    const std::string effect = module == &plugin.boost() ? "Bass Boost" : "Variable Filters";
    for (const vectors::FormatCase& c : vectors::kUntouchedFormats) {
      const std::string name = effect + ", " + std::to_string(c.frames) + " frames, " +
                               std::to_string(c.channels) + " channels, " + std::to_string(c.bits) +
                               " bits";
      std::vector<int16_t> samples = Samples(vectors::kUntouchedBuffer);
      // Process is called directly, so frames, channels and bits come from the case instead of
      // Process's defaults. The result and the untouched buffer are both checked.
      checks.Equal(
          module->process(samples.data(), c.frames, c.channels, c.bits, vectors::kSampleRate),
          c.result, name + ": result");
      checks.Equal(samples, Samples(vectors::kUntouchedBuffer), name + ": samples");
    }
  }
}

}  // namespace

void RunProcessingPhase(Checks& checks, const std::wstring& libraryPath) {
  // Nothing runs if the library failed to load. Attach with no window comes before the first init.
  PluginLibrary plugin(checks, libraryPath);
  if (!plugin.ok()) return;
  plugin.Attach(nullptr);
  // Every check below stores its own settings and reruns init before measuring, so they share one
  // loaded library in sequence.
  CheckDefaultShelf(checks, plugin);
  for (const vectors::WorkedDesign& w : vectors::kWorkedTypes) CheckWorkedDesign(checks, plugin, w);
  CheckWorkedDesign(checks, plugin, vectors::kNarrowPeaking);
  CheckLowshelfIsTheBassBoostShelf(checks, plugin);
  CheckPreampLevels(checks, plugin);
  CheckQWrittenByTheHost(checks, plugin);
  CheckUndefinedTypes(checks, plugin);
  CheckUntouchedFormats(checks, plugin);
}

}  // namespace sonquet::hosttest

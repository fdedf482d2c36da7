// sonquet-host: stands in for the media player on Linux. This file is the
// command line alone; each command's work lives in its own module.
#include <CLI/CLI.hpp>

#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "base/host_error.h"
#include "base/interruption.h"
#include "base/program.h"
#include "cli/command_line_errors.h"
#include "cli/module_usage.h"
#include "base/number_text.h"
#include "cli/number_options.h"
#include "commands/about_run.h"
#include "commands/configure_run.h"
#include "commands/demo_run.h"
#include "commands/generate_run.h"
#include "io/audio_file.h"
#include "io/output_target.h"
#include "io/output_types.h"
#include "plugin/plugin_library.h"
#include "store/parameters.h"
#ifdef SONQUET_HOST_PLOT
#include "commands/plot_run.h"
#endif
#include "base/suggestion.h"
#include "commands/process_run.h"
#include "commands/run_report.h"
#include "commands/settings_commands.h"
#include "io/signal_generator.h"
#include "io/standard_streams.h"

namespace sonquet::host {
namespace {

using settings::Setting;

// Upper bound for --block, 1 << 20 = 1048576 frames; the help text and the WholeNumberOption
// transform both read it, so they cannot disagree.
constexpr int32_t kMostBlockFrames = 1 << 20;
#ifdef SONQUET_HOST_PLOT
// Reported when the parse chose no command and --version was not given; the list names plot only
// in builds that register the plot command, so both variants must name the same commands Main
// registers.
constexpr const char* kCommandRequired =
    "a command is required: process, configure, about, list, settings, generate, demo or plot "
    "(see --help)";
#else
constexpr const char* kCommandRequired =
    "a command is required: process, configure, about, list, settings, generate or demo (see "
    "--help)";
#endif

// Shared by every command: where the effect library is.
struct GlobalOptions {
  // Filled by --plugin at parse time; nothing reads it until a command runs, so its position on
  // the command line does not matter.
  std::string pluginPath;  // empty: the one beside the executable

  // Called inside each command's run, after parsing, so the path always reflects a --plugin given
  // before or after the command name.
  std::filesystem::path Plugin() const {
    return pluginPath.empty() ? DefaultPluginPath() : std::filesystem::path(pluginPath);
  }
};

// A registered command: its parser and what runs when it was chosen.
struct Command {
  // Owned by the root parser; Main tests its parsed() to pick the one command to run.
  CLI::App* app;
  // Holds shared pointers to the option storage that the parser writes into, so those values
  // outlive the Add function that declared them.
  std::function<void()> run;
};

// Rejects text that is not a valid value of `setting`, with the reason.
CLI::Validator SettingValidator(Setting setting) {
  // The lambda returns ParseSettingValue's error text, and an empty string means accepted; the
  // value is only checked here and stays text until SettingOverrides converts it once the module
  // is known.
  return CLI::Validator(
      [setting](std::string& text) { return ParseSettingValue(setting, text).error; }, "", "");
}

// The default Q, written with `format` ("%.1f" gives 1.0, "%g" gives 1).
std::string DefaultQText(const char* format) {
  // 32 bytes is ample for a Q printed with either format, and snprintf truncates rather than
  // overflowing.
  char text[32];
  std::snprintf(text, sizeof text, format, settings::QFromStored(DefaultStored(Setting::kQ)));
  return text;
}

// An empty file name names no file: refused before any work is done.
const CLI::Validator kFileName(
    [](std::string& text) { return text.empty() ? std::string("an empty file name") : ""; }, "",
    "");

// An option the module ignores would be silently lost: a usage error.
void RequireModuleUses(const ModuleEntry& module, const std::string& option) {
  // For example, a frequency option given to a module that does not use frequency stops the run
  // with the module's description and the options it does take.
  if (!ModuleUsesOption(module.name, option)) {
    throw UsageError(option + ": " + module.description + " does not use it; its options are " +
                     ModuleOptions(module.name));
  }
}

// The four parameter options, as text until the module is known; by
// setting.
struct SettingOptions {
  // One slot per entry of settings::kSettings, indexed by the Setting's value; nullopt means the
  // option was absent, and that setting is then left out of the overrides.
  std::array<std::optional<std::string>, settings::kSettings.size()> given;
};

// What an option's help says of its setting, before the default.
std::string SettingHelp(Setting setting) {
  // Every enumerator is listed and there is no default case, so the switch stays exhaustive; kQ
  // breaks out to the shared text after it.
  switch (setting) {
    case Setting::kFrequency:
      return "corner or centre frequency, whole Hz (2.5k = 2500), " + RangeText(setting);
    case Setting::kGain:
      return "gain, whole dB, " + RangeText(setting) +
             " (negative cuts); Variable Filters applies it to every response, so a lowpass at "
             "15 dB is 15 dB louder in its passband";
    case Setting::kType:
      return "Variable Filters response, " + TypeIndexRange() + " or " + TypeNameList();
    case Setting::kQ:
      break;
  }
  return "filter Q (bandwidth), " + RangeText(setting) + ", kept to 2 decimals";
}

// The value a setting holds until one is stored, as the help writes it.
std::string DefaultText(Setting setting) {
  // Frequency and gain print their stored integer as it is; the type's stored value indexes
  // kFilterTypes for its slug, and Q is converted from its stored form and printed with one
  // decimal.
  const int32_t stored = DefaultStored(setting);
  switch (setting) {
    case Setting::kType:
      return settings::kFilterTypes[static_cast<size_t>(stored)].slug;
    case Setting::kQ:
      return DefaultQText("%.1f");
    case Setting::kFrequency:
    case Setting::kGain:
      break;
  }
  return std::to_string(stored);
}

// The value's name in the usage line.
std::string ValueName(Setting setting) {
  // The type shows both spellings it accepts; Q shows its label; frequency and gain show their
  // unit in capitals, so a unit "hz" becomes "HZ".
  switch (setting) {
    case Setting::kType:
      return "NAME|" + TypeIndexRange();
    case Setting::kQ:
      return settings::Info(setting).label;
    case Setting::kFrequency:
    case Setting::kGain:
      break;
  }
  std::string unit = settings::Info(setting).unit;
  // Cast through unsigned char because toupper is undefined for negative char values.
  for (char& c : unit) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return unit;
}

// In the order of the plug-ins' controls.
void AddSettingOptions(CLI::App& app, SettingOptions& options) {
  // This list, not the order of kSettings, fixes the order the options appear in the help.
  for (const Setting setting :
       {Setting::kFrequency, Setting::kGain, Setting::kType, Setting::kQ}) {
    app.add_option("--" + SettingName(setting), options.given[static_cast<size_t>(setting)],
                   SettingHelp(setting) + " [default: stored, else " + DefaultText(setting) + "]")
        ->type_name(ValueName(setting))
        ->check(SettingValidator(setting));
  }
}

// The given options as stored numbers, once each is known to be used by `module`.
ParameterSet SettingOverrides(const ModuleEntry& module, const SettingOptions& options) {
  // Every given option is checked against the module before any is converted, so an option the
  // module ignores is reported ahead of any failure from StoredFromText.
  for (const settings::SettingInfo& info : settings::kSettings) {
    if (options.given[static_cast<size_t>(info.setting)]) {
      RequireModuleUses(module, "--" + SettingName(info.setting));
    }
  }
  // Only settings that were given get an entry; the rest are absent from the set.
  ParameterSet overrides;
  for (const settings::SettingInfo& info : settings::kSettings) {
    if (const auto& text = options.given[static_cast<size_t>(info.setting)]) {
      // The option's own name is passed so that a conversion error can name the option the user
      // typed.
      overrides[info.setting] =
          StoredFromText(info.setting, *text, "--" + SettingName(info.setting));
    }
  }
  return overrides;
}

// The two paths a run may take; anything else is refused.
const CLI::Validator kBitsOption(
    [](std::string& text) -> std::string {
      // On success the text is rewritten as plain decimal, so the int32_t field receives exactly
      // 16 or 24 whatever spelling ReadWholeNumber accepted.
      const WholeNumber number = ReadWholeNumber(text);
      if (number.kind == WholeNumber::Kind::kWhole && (number.value == 16 || number.value == 24)) {
        text = std::to_string(number.value);
        return {};
      }
      return "'" + text + "' must be 16 or 24";
    },
    "", "");

Command AddProcessCommand(CLI::App& root, const GlobalOptions& global) {
  CLI::App* app = root.add_subcommand("process", "Filter an audio file through one module");
  // bits stays 0 when --bits is absent; RunBits then picks the resolution from the rules in the
  // option's help.
  struct Options {
    std::string input, output, module = adapters::kEffects.front().slug, outputType;
    SettingOptions settings;
    int32_t block = kDefaultBlockFrames;
    int32_t bits = 0;
    bool save = false, quiet = false, force = false;
  };
  // Shared with the returned closure because the parser writes into these fields during parse and
  // the run reads them afterwards, both after this function has returned.
  auto options = std::make_shared<Options>();
  app->add_option("IN", options->input,
                  "input audio file (any format libsndfile reads); - reads standard input")
      ->required()
      ->check(kFileName);
  app->add_option("OUT", options->output,
                  "output file, PCM of the run's bits (16, or 24; float for a float IN at 24 "
                  "bits, but in FLAC); the type follows its extension (.wav .flac .aiff .au "
                  ".caf .w64 .ogg .opus .mp3 .raw), WAV without one; - writes standard output")
      ->required()
      ->check(kFileName);
  app->add_option("--output-type", options->outputType,
                  "output file type whatever OUT's name: " + OutputTypeNames() +
                      "; a stream, device or FIFO takes wav, au or raw (little-endian samples) "
                      "[default: from OUT's extension, wav for -]")
      ->type_name("TYPE");
  app->add_flag("--force", options->force,
                "replace OUT even when it is read-only [default: off, a read-only OUT is refused]");
  // The first effect's slug is the default, and capture_default_str prints it in the help.
  app->add_option("--module", options->module,
                  "module by name or index: " + ModuleChoices())
      ->type_name("NAME|INDEX")
      ->capture_default_str();
  AddSettingOptions(*app, options->settings);
  app->add_option("--block", options->block,
                  "host buffer size, frames per process call, " + RangeText(1, kMostBlockFrames))
      ->type_name("FRAMES")
      ->capture_default_str()
      ->transform(WholeNumberOption(1, kMostBlockFrames, "frames"));
  app->add_option("--bits", options->bits,
                  "16: the loaded library's process, as the player runs it, and 16-bit output; "
                  "24: the engine built into this program at 24 bits (a 16-bit IN as s x 256), "
                  "24-bit output; refused with --plugin, whose library filters 16 bits only "
                  "[default: 24 for a 24-bit, 32-bit, float or double IN, else 16; 16 with "
                  "--plugin]")
      ->type_name("16|24")
      ->check(kBitsOption);
  app->add_flag("--save", options->save,
                "store this run's parameters in the user's settings once the output is in "
                "place [default: off, the store is left as it was]");
  app->add_flag("--quiet", options->quiet, "no progress bar and no summary line [default: off]");

  // global is captured by reference; this holds because it lives in Main's frame for the whole
  // parse and run.
  return {app, [options, &global] {
            ProcessRequest request;
            request.bits = options->bits;
            request.pluginChosen = !global.pluginPath.empty();
            // --bits 24 with --plugin is refused before any work.
            RunBits(request, SampleResolution::kSixteenOrLess);
            // Loaded only after the bits check, so a refused --bits and --plugin combination never
            // loads a library.
            PluginLibrary library(global.Plugin());
            request.input = options->input;
            request.output = options->output;
            request.outputType = options->outputType;
            request.force = options->force;
            // Accepts a name or an index; "--module" is given so its errors name the option.
            const ModuleEntry module = library.Resolve(options->module, "--module");
            request.moduleIndex = module.index;
            // Must follow Resolve, since the overrides are checked against the resolved module.
            request.overrides = SettingOverrides(module, options->settings);
            request.blockFrames = options->block;
            request.save = options->save;
            // The progress bar needs both no --quiet and a terminal on standard error; a
            // redirected stderr gets none.
            request.showProgress = !options->quiet && StderrIsTerminal();
            // Installed only after parsing, library loading and module resolution have succeeded,
            // right before the long work.
            InstallInterruptionHandlers();
            const RunStats stats = ProcessFile(library, request);
            // Standard output may carry the audio itself.
            std::FILE* summary = IsStandardOutput(request.output) ? stderr : stdout;
            if (!options->quiet) PrintSummary(summary, stats);
            // The clipping warning is issued even under --quiet, which silences only the progress
            // bar and the summary.
            if (const std::string warning = ClippingWarning(stats); !warning.empty()) {
              Warn(warning);
            }
          }};
}

#ifdef SONQUET_HOST_PLOT
// Registered only in builds defining SONQUET_HOST_PLOT; Main adds it under the same condition.
Command AddPlotCommand(CLI::App& root, const GlobalOptions& global) {
  CLI::App* app = root.add_subcommand(
      "plot",
      "Draw a module's magnitude response, measured through the engine at 24 bits (with "
      "--plugin, that library's 16-bit process), beside its design");
  struct Options {
    std::string module, output;
    int32_t rate = kDefaultPlotRate;
    SettingOptions settings;
  };
  auto options = std::make_shared<Options>();
  app->add_option("MODULE", options->module, ModuleChoices())
      ->required();
  app->add_option("OUT", options->output,
                  "picture file; .png or .svg, as its extension says (the settings are in its "
                  "title); replaced only once complete")
      ->required()
      ->check(kFileName);
  app->add_option("--rate", options->rate,
                  "sample rate, Hz (44.1k = 44100), " +
                      RangeText(kLowestPlotRate, kHighestPlotRate) +
                      "; the axis runs from 10 Hz to half of it, with 0 Hz marked at its left "
                      "edge")
      ->type_name("HZ")
      ->capture_default_str()
      ->transform(WholeNumberOption(kLowestPlotRate, kHighestPlotRate, "Hz", true));
  AddSettingOptions(*app, options->settings);
  // Same order as process: load the library, resolve the module, then check the overrides against
  // it before any drawing.
  return {app, [options, &global] {
            PluginLibrary library(global.Plugin());
            PlotRequest request;
            const ModuleEntry module = library.Resolve(options->module, "MODULE");
            request.moduleIndex = module.index;
            request.output = options->output;
            request.sampleRate = options->rate;
            request.overrides = SettingOverrides(module, options->settings);
            request.pluginChosen = !global.pluginPath.empty();
            InstallInterruptionHandlers();
            PlotResponse(library, request);
            // Printed only after PlotResponse returns; an exception skips it and reaches Main's
            // handler instead.
            std::printf("%s: %s magnitude response at %d Hz\n", options->output.c_str(),
                        module.description.c_str(), options->rate);
          }};
}
#endif

Command AddConfigureCommand(CLI::App& root, const GlobalOptions& global) {
  CLI::App* app = root.add_subcommand(
      "configure", "Run a module's settings dialog in the terminal, then save the settings");
  app->footer(
      "Keys: Tab / Shift-Tab next / previous control; Left/Right one slider step, PgUp/PgDn a "
      "fifth of the range, Home/End either end; Up/Down the filter type; Esc or q closes. "
      "Every change is live; closing saves all four settings.");
  // Kept in a shared pointer so the bound string survives until the run closure reads it.
  auto module = std::make_shared<std::string>();
  app->add_option("MODULE", *module, ModuleChoices())->required();
  return {app, [module, &global] {
            PluginLibrary library(global.Plugin());
            RunConfigure(library, library.Resolve(*module, "MODULE").index);
          }};
}

Command AddAboutCommand(CLI::App& root, const GlobalOptions& global) {
  CLI::App* app = root.add_subcommand("about", "Show a module's About box");
  auto module = std::make_shared<std::string>();
  app->add_option("MODULE", *module, ModuleChoices())->required();
  return {app, [module, &global] {
            PluginLibrary library(global.Plugin());
            RunAbout(library, library.Resolve(*module, "MODULE").index);
          }};
}

Command AddListCommand(CLI::App& root, const GlobalOptions& global) {
  CLI::App* app = root.add_subcommand("list", "List the library's modules");
  return {app, [&global] {
            PluginLibrary library(global.Plugin());
            for (const ModuleEntry& module : library.Modules()) {
              const std::string use = DescribeModuleUse(module.name);
              // Index, then the name left-aligned in 18 columns, then the description; ": " and
              // the use text are added only when DescribeModuleUse returns something.
              std::printf("%d  %-18s %s%s%s\n", module.index, module.name.c_str(),
                          module.description.c_str(), use.empty() ? "" : ": ", use.c_str());
            }
          }};
}

Command AddSettingsCommand(CLI::App& root) {
  CLI::App* app = root.add_subcommand(
      "settings", "Show the stored effect parameters and where they are stored");
  // At most one of set or reset; with neither, the run shows the stored settings.
  app->require_subcommand(0, 1);
  struct Options {
    std::string name, value;
    std::optional<std::string> resetName;
  };
  auto options = std::make_shared<Options>();
  // The set and reset pointers are captured so the run can ask which one was parsed.
  CLI::App* set = app->add_subcommand("set", "Store one parameter, in user units");
  set->add_option("NAME", options->name,
                  SettingNameList())
      ->required();
  set->add_option("VALUE", options->value,
                  "e.g. frequency 80, gain -6, q 0.7, type lowpass; ranges as in process --help")
      ->required();
  // Built at registration from the same defaults the store uses; the type appears as its index
  // here, not its slug, and Q is printed with %g, so a default of 1.0 reads "Q 1".
  CLI::App* reset = app->add_subcommand(
      "reset", "Store the defaults (" + std::to_string(DefaultStored(Setting::kFrequency)) +
                   " Hz, " + std::to_string(DefaultStored(Setting::kGain)) + " dB, Q " +
                   DefaultQText("%g") + ", type " +
                   std::to_string(DefaultStored(Setting::kType)) + ")");
  // nullopt when no name is given, which ResetSettings receives as the whole set of four.
  reset->add_option("NAME", options->resetName, "only this parameter [default: all four]");
  return {app, [set, reset, options] {
            if (set->parsed()) {
              SetSetting(options->name, options->value);
            } else if (reset->parsed()) {
              ResetSettings(options->resetName);
            } else {
              ShowSettings();
            }
          }};
}

Command AddGenerateCommand(CLI::App& root) {
  CLI::App* app = root.add_subcommand("generate", "Write a test signal as 16-bit PCM");
  struct Options {
    std::string kind, output;
    SignalOptions signal;
  };
  auto options = std::make_shared<Options>();
  // Unknown kinds are refused at parse time, which is why the run dereferences SignalKindNamed's
  // result without checking it.
  app->add_option("KIND", options->kind,
                  "sweep (log sine sweep 20 Hz..20 kHz), impulse, pink (pink noise) or demo "
                  "(bass-heavy clip)")
      ->required()
      ->check(CLI::Validator(
          [](std::string& kind) -> std::string {
            if (SignalKindNamed(kind)) return {};
            // DidYouMean adds a suggestion only for a near miss of the four names, and nothing
            // otherwise.
            return "unknown signal '" + kind + "': use sweep, impulse, pink or demo" +
                   DidYouMean(kind, {"sweep", "impulse", "pink", "demo"});
          },
          "", ""));
  app->add_option("OUT", options->output,
                  "output file; the type follows its extension; - writes standard output (WAV)")
      ->required()
      ->check(kFileName);
  app->add_option("--rate", options->signal.sampleRate,
                  "sample rate, Hz (44.1k = 44100), 8000..384000")
      ->type_name("HZ")
      ->capture_default_str()
      ->transform(WholeNumberOption(8000, 384000, "Hz", true));
  app->add_option("--channels", options->signal.channels, "channel count, 1..8")
      ->type_name("N")
      ->capture_default_str()
      ->transform(WholeNumberOption(1, 8, ""));
  app->add_option("--seconds", options->signal.seconds, "length, seconds, 0.001..600")
      ->type_name("S")
      ->capture_default_str()
      ->transform(NumberOption(0.001, 600.0, "seconds"));
  app->add_option("--level", options->signal.peakDbfs, "peak level, dBFS, -96..0")
      ->type_name("DBFS")
      ->capture_default_str()
      ->transform(NumberOption(-96.0, 0.0, "dBFS"));
  app->add_option("--seed", options->signal.seed, "noise seed (pink, demo), 0..4294967295")
      ->type_name("N")
      ->capture_default_str()
      ->transform(WholeNumberOption(0, UINT32_MAX, ""));
  return {app, [options] {
            InstallInterruptionHandlers();
            // A type that cannot hold the signal is refused before it is made.
            const OutputType& type = ChooseOutputType(options->output, "");
            const int32_t writtenRate = WrittenSampleRate(type, options->signal.sampleRate,
                                                          options->signal.channels,
                                                          options->output);
            WriteGeneratedSignal(*SignalKindNamed(options->kind), options->signal,
                                 options->output);
            // Standard output may carry the audio itself.
            std::FILE* report = IsStandardOutput(options->output) ? stderr : stdout;
            // A note is added only when the chosen type could not hold the requested rate and
            // WrittenSampleRate returned another.
            const std::string resampled =
                writtenRate != options->signal.sampleRate ? ResampledNote(writtenRate, type.name)
                                                          : "";
            // The report shows the requested rate, not the written one; seconds print with three
            // decimals, so 0.5 appears as 0.500.
            std::fprintf(report, "%s: %s, %.3f s at %d Hz, %s%s\n", options->output.c_str(),
                        options->kind.c_str(), options->signal.seconds,
                        options->signal.sampleRate,
                        CountOf(options->signal.channels, "channel").c_str(), resampled.c_str());
          }};
}

Command AddDemoCommand(CLI::App& root, const GlobalOptions& global) {
  CLI::App* app = root.add_subcommand(
      "demo", "Generate the demo clip and run it through every module at the stored settings");
  auto folder = std::make_shared<std::string>();
  // An empty folder is passed on as given; the help says RunDemo then makes a new folder in
  // TMPDIR.
  app->add_option("--out-dir", *folder, "where the clip and outputs go; in a folder anyone may write, a new "
                  "folder of the demo's own there [default: a new folder in TMPDIR]")
      ->type_name("DIR");
  auto quiet = std::make_shared<bool>(false);
  app->add_flag("--quiet", *quiet, "no progress bar [default: off]");
  return {app, [folder, quiet, &global] {
            PluginLibrary library(global.Plugin());
            InstallInterruptionHandlers();
            RunDemo(library, *folder, !*quiet && StderrIsTerminal());
          }};
}

// The host's release and the interface version the library's descriptors
// carry, as a player would check it.
void PrintVersions(const std::filesystem::path& pluginPath) {
  // Flushed before the library is loaded, so the host's version is out even when loading then
  // fails and the error goes to standard error.
  std::printf("%s %s\n", kProgramName, SONQUET_HOST_VERSION);
  std::fflush(stdout);
  const PluginLibrary library(pluginPath);
  // Only the first module's descriptor is read for the interface version, so a library with no
  // modules is reported as a failure.
  const plugin::DSPModule* first = library.Module(0);
  if (first == nullptr) throw RuntimeFailure(pluginPath.string() + ": the library has no modules");
  // Zero-padded to eight hex digits, so an interface value of 0x102 prints as 0x00000102.
  std::printf("%s: interface 0x%08x\n", pluginPath.c_str(),
              static_cast<unsigned>(first->interfaceVersion));
}

// The one line every failure ends with; returns its exit status.
int Report(const HostError& error) {
  // Every error line starts with the program name, and the caller returns the error's own exit
  // status.
  std::fprintf(stderr, "%s: %s\n", kProgramName, error.what());
  return error.exitStatus();
}

int Main(int argc, char** argv) {
  CLI::App root("Runs the sonquet effect library the way the media player does: loads "
                "libsonquet.so and drives its modules through their descriptors.",
                kProgramName);
  // At most one; none is reported below, after an unknown word has been
  // reported as such by the parser.
  root.require_subcommand(0, 1);
  root.fallthrough();  // --plugin may follow the command name too
  // Widens the help's left column so long option and value names stay on one line.
  root.get_formatter()->column_width(34);
  // A repeated option takes its last value, as in most programs (the
  // commands inherit this).
  root.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  GlobalOptions global;
  root.add_option("--plugin", global.pluginPath,
                  "effect library to load [default: libsonquet.so beside this program]")
      ->type_name("PATH");
  bool showVersion = false;
  root.add_flag("--version", showVersion,
                "show this program's version and the effect library's interface version");

  // Every command must be registered before parse; each Add function binds its option storage into
  // the parser and returns its run.
  const std::vector<Command> commands = {
      AddProcessCommand(root, global), AddConfigureCommand(root, global),
      AddAboutCommand(root, global),   AddListCommand(root, global),
      AddSettingsCommand(root),        AddGenerateCommand(root),
      AddDemoCommand(root, global),
#ifdef SONQUET_HOST_PLOT
      AddPlotCommand(root, global),
#endif
  };

  // Help requests print through root.exit and return its status; any other parse error is reworded
  // by DescribeParseError and reported as a usage error.
  try {
    root.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    return root.exit(help);
  } catch (const CLI::CallForAllHelp& help) {
    return root.exit(help);
  } catch (const CLI::ParseError& error) {
    return Report(UsageError(DescribeParseError(root, error)));
  }

  // --version alone, with no command, is accepted.
  if (root.get_subcommands().empty() && !showVersion) {
    return Report(UsageError(kCommandRequired));
  }

  try {
    // --version takes precedence: when a command is also given, the versions print and the command
    // never runs.
    if (showVersion) {
      PrintVersions(global.Plugin());
      return kExitSuccess;
    }
    // require_subcommand(0, 1) leaves at most one command parsed, so at most one run executes.
    for (const Command& command : commands) {
      if (command.app->parsed()) command.run();
    }
  } catch (const std::exception& error) {
    // The order below sets priority: host errors with a status above kExitInterruptedBase go
    // first, then a pending signal, then other host errors, then out of memory, then anything
    // else.
    const auto* hostError = dynamic_cast<const HostError*>(&error);
    if (hostError != nullptr && hostError->exitStatus() > kExitInterruptedBase) {
      return Report(*hostError);
    }
    // A signal can make a read or write fail before the loop sees it: the
    // signal is the cause to report.
    if (const int signal = PendingInterruption(); signal != 0) {
      return Report(InterruptedError(signal));
    }
    if (hostError != nullptr) return Report(*hostError);
    // bad_alloc's what() text depends on the implementation, so a fixed message is reported.
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
      return Report(RuntimeFailure("out of memory"));
    }
    return Report(RuntimeFailure(error.what()));
  }
  return kExitSuccess;
}

}  // namespace
}  // namespace sonquet::host

int main(int argc, char** argv) {
  // Runs before anything can print; on failure the program exits with kExitRuntimeFailure and
  // writes no message.
  if (!sonquet::host::OpenClosedStandardStreams()) return sonquet::host::kExitRuntimeFailure;
  return sonquet::host::Main(argc, argv);
}

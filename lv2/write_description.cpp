#include <charconv>
#include <fstream>
#include <iostream>
#include <string>

#include "plugins.h"
#include "sonquet/adapters/effect_settings.h"

// Writes the bundle's manifest.ttl and sonquet.ttl, the plug-ins'
// description, from the URIs, ranges and store defaults the library itself
// runs at: no number has a second home.
//
//   sonquet-lv2-describe BUNDLE_DIR BINARY_NAME

namespace sonquet::lv2 {
namespace {

// Shortest text that reads back as the same double, as a Turtle decimal.
std::string Decimal(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  std::string decimal(text, result.ptr);
  if (decimal.find_first_of(".e") == std::string::npos) decimal += ".0";
  return decimal;
}

constexpr const char* kTypeNames[] = {"global-preamp", "lowpass",  "highpass",  "bandpass",
                                      "notch",         "lowshelf", "highshelf", "peaking"};
static_assert(std::size(kTypeNames) == adapters::kMaxType - adapters::kMinType + 1);

void WriteAudioPorts(std::ostream& out, const PluginLayout& plugin) {
  const bool stereo = plugin.ports.channelCount == 2;
  const char* suffixes[] = {"_l", "_r"};
  const char* sides[] = {" L", " R"};
  uint32_t index = 0;
  for (const char* direction : {"Input", "Output"}) {
    const std::string symbol = direction[0] == 'I' ? "in" : "out";
    for (uint32_t c = 0; c < plugin.ports.channelCount; ++c) {
      out << (index == 0 ? "    lv2:port [\n" : " , [\n")
          << "        a lv2:AudioPort, lv2:" << direction << "Port ;\n"
          << "        lv2:index " << index << " ;\n"
          << "        lv2:symbol \"" << symbol << (stereo ? suffixes[c] : "") << "\" ;\n"
          << "        lv2:name \"" << direction << (stereo ? sides[c] : "") << "\"\n"
          << "    ]";
      ++index;
    }
  }
}

void WriteControlPorts(std::ostream& out, const PluginLayout& plugin) {
  const adapters::EffectSettings defaults = adapters::DefaultSettings();
  uint32_t index = 2 * plugin.ports.channelCount;
  auto begin = [&](const char* symbol, const char* name) {
    out << " , [\n"
        << "        a lv2:ControlPort, lv2:InputPort ;\n"
        << "        lv2:index " << index++ << " ;\n"
        << "        lv2:symbol \"" << symbol << "\" ;\n"
        << "        lv2:name \"" << name << "\" ;\n";
  };
  begin("frequency", "Frequency");
  out << "        lv2:default " << defaults.frequencyHz << " ;\n"
      << "        lv2:minimum " << adapters::kMinFrequencyHz << " ;\n"
      << "        lv2:maximum " << adapters::kMaxFrequencyHz << " ;\n"
      << "        lv2:portProperty lv2:integer, pprops:logarithmic ;\n"
      << "        units:unit units:hz\n"
      << "    ]";
  begin("gain", "Gain");
  out << "        lv2:default " << defaults.gainDb << " ;\n"
      << "        lv2:minimum " << adapters::kMinGainDb << " ;\n"
      << "        lv2:maximum " << adapters::kMaxGainDb << " ;\n"
      << "        lv2:portProperty lv2:integer ;\n"
      << "        units:unit units:db\n"
      << "    ]";
  if (plugin.ports.controlCount < kMostControls) return;
  begin("type", "Type");
  out << "        lv2:default " << defaults.type << " ;\n"
      << "        lv2:minimum " << adapters::kMinType << " ;\n"
      << "        lv2:maximum " << adapters::kMaxType << " ;\n"
      << "        lv2:portProperty lv2:integer, lv2:enumeration";
  for (int32_t type = adapters::kMinType; type <= adapters::kMaxType; ++type) {
    out << " ;\n        lv2:scalePoint [ rdfs:label \"" << kTypeNames[type - adapters::kMinType]
        << "\" ; rdf:value " << type << " ]";
  }
  // A response is a choice, not a quantity: a unit of its own that hosts
  // render as the bare index beside the scale point's name.
  out << " ;\n        units:unit [ a units:Unit ; rdfs:label \"response\" ; units:render \"%d\" ]"
      << "\n    ]";
  begin("q", "Q");
  out << "        lv2:default " << Decimal(defaults.q) << " ;\n"
      << "        lv2:minimum " << Decimal(adapters::kMinQ) << " ;\n"
      << "        lv2:maximum " << Decimal(adapters::kMaxQ) << " ;\n"
      << "        units:unit units:coef\n"
      << "    ]";
}

void WriteManifest(std::ostream& out, const char* binary) {
  out << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
      << "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n";
  for (const PluginLayout& plugin : kPlugins) {
    out << "\n<" << plugin.uri << ">\n"
        << "    a lv2:Plugin ;\n"
        << "    lv2:binary <" << binary << "> ;\n"
        << "    rdfs:seeAlso <sonquet.ttl> .\n";
  }
}

void WriteDescription(std::ostream& out) {
  out << "# Written by sonquet-lv2-describe from the library's own ranges and defaults.\n"
      << "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
      << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
      << "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
      << "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
      << "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
      << "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n";
  for (const PluginLayout& plugin : kPlugins) {
    out << "\n<" << plugin.uri << ">\n"
        << "    a lv2:Plugin, "
        << (plugin.ports.effect == adapters::Effect::kBassBoost ? "lv2:EQPlugin" : "lv2:FilterPlugin")
        << " ;\n"
        << "    doap:name \"" << plugin.name << "\" ;\n"
        << "    lv2:optionalFeature lv2:hardRTCapable ;\n";
    WriteAudioPorts(out, plugin);
    WriteControlPorts(out, plugin);
    out << " .\n";
  }
}

}  // namespace
}  // namespace sonquet::lv2

template <class Write>
bool WriteFile(const std::string& path, Write write) {
  std::ofstream out(path);
  write(out);
  out.close();
  if (!out) std::cerr << "sonquet-lv2-describe: cannot write " << path << "\n";
  return static_cast<bool>(out);
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: sonquet-lv2-describe BUNDLE_DIR BINARY_NAME\n";
    return 2;
  }
  const std::string bundle = argv[1];
  const char* binary = argv[2];
  const bool written =
      WriteFile(bundle + "/manifest.ttl",
                [&](std::ostream& out) { sonquet::lv2::WriteManifest(out, binary); }) &&
      WriteFile(bundle + "/sonquet.ttl",
                [](std::ostream& out) { sonquet::lv2::WriteDescription(out); });
  return written ? 0 : 1;
}

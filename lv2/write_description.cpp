/*
 * Writes the two Turtle files of an LV2 bundle from the plug-in catalogue and the settings table.
 * main writes manifest.ttl first, which names each URI with its binary and points to sonquet.ttl.
 * It then writes sonquet.ttl, where WriteDescription gives each plug-in its class, name, versions,
 * audio ports, control ports and, for stereo plug-ins, port groups. Port indices run audio inputs,
 * then audio outputs, then controls. A wrong argument count exits with 2; a failed file exits with
 * 1, and sonquet.ttl is not attempted if manifest.ttl fails.
 */
#include <charconv>
#include <fstream>
#include <iostream>
#include <string>

#include "plugins.h"
#include "sonquet/settings/settings_table.h"

// Writes the bundle's manifest.ttl and sonquet.ttl, the plug-ins'
// description, from the catalogue and the settings table the library itself
// runs on: no number or name has a second home.
//
//   sonquet-lv2-describe BUNDLE_DIR BINARY_NAME

namespace sonquet::lv2 {
namespace {

// Shortest text that reads back as the same double, as a Turtle decimal.
std::string Decimal(double value) {
  // to_chars without a format gives the shortest round-tripping form, which fits easily in 32
  // characters; 1000.0 comes out as "1000" and gets ".0" appended, while 0.5 or 1e+22 are kept as
  // they are.
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  std::string decimal(text, result.ptr);
  if (decimal.find_first_of(".e") == std::string::npos) decimal += ".0";
  return decimal;
}

// A stereo plug-in's input or output pair, which hosts that map channels
// (GStreamer's lv2 element among them) need to see the plug-in as stereo.
std::string GroupUri(std::size_t plugin, const std::string& symbol) {
  // For example, the first plug-in's input group is its URI followed by "#in".
  return std::string(kUris[plugin]) + "#" + symbol;
}

// Opens the plug-in's lv2:port list and leaves it open, so WriteControlPorts can append with " ,
// [" and the caller ends the statement.
void WriteAudioPorts(std::ostream& out, std::size_t pluginIndex) {
  const adapters::PortLayout& plugin = kPluginCatalogue[pluginIndex];
  const bool stereo = plugin.channelCount == 2;
  const char* suffixes[] = {"_l", "_r"};
  const char* sides[] = {" L", " R"};
  const char* designations[] = {"pg:left", "pg:right"};
  uint32_t index = 0;
  for (const char* direction : {"Input", "Output"}) {
    const std::string symbol = direction[0] == 'I' ? "in" : "out";
    // Mono ports are "in" and "out"; stereo ports are in_l, in_r, out_l and out_r, named "Input L"
    // and so on, with index 0..3.
    for (uint32_t c = 0; c < plugin.channelCount; ++c) {
      out << (index == 0 ? "    lv2:port [\n" : " , [\n")
          << "        a lv2:AudioPort, lv2:" << direction << "Port ;\n"
          << "        lv2:index " << index << " ;\n"
          << "        lv2:symbol \"" << symbol << (stereo ? suffixes[c] : "") << "\" ;\n";
      if (stereo) {
        out << "        pg:group <" << GroupUri(pluginIndex, symbol) << "> ;\n"
            << "        lv2:designation " << designations[c] << " ;\n";
      }
      out << "        lv2:name \"" << direction << (stereo ? sides[c] : "") << "\"\n"
          << "    ]";
      ++index;
    }
  }
}

// Runs after the plug-in's statement is closed; the output group names the input group as its
// pg:source.
void WriteGroups(std::ostream& out, std::size_t pluginIndex) {
  if (kPluginCatalogue[pluginIndex].channelCount != 2) return;
  const std::string input = GroupUri(pluginIndex, "in");
  out << "\n<" << input << ">\n"
      << "    a pg:StereoGroup, pg:InputGroup ;\n"
      << "    lv2:symbol \"in\" ;\n"
      << "    rdfs:label \"Input\" .\n"
      << "\n<" << GroupUri(pluginIndex, "out") << ">\n"
      << "    a pg:StereoGroup, pg:OutputGroup ;\n"
      << "    lv2:symbol \"out\" ;\n"
      << "    rdfs:label \"Output\" ;\n"
      << "    pg:source <" << input << "> .\n";
}

// A value of the setting as Turtle writes it: whole numbers as integers.
std::string Value(const settings::SettingInfo& info, double value) {
  // The cast truncates toward zero, so whole settings are expected to hold integral values.
  return info.whole ? std::to_string(static_cast<int32_t>(value)) : Decimal(value);
}

// The LV2 unit of each setting's.
const char* UnitOf(settings::Setting setting) {
  // Every setting but kType returns here; kType falls out of the switch to the custom unit below.
  switch (setting) {
    case settings::Setting::kFrequency:
      return "units:hz";
    case settings::Setting::kGain:
      return "units:db";
    case settings::Setting::kQ:
      return "units:coef";
    case settings::Setting::kType:
      break;
  }
  // A response is a choice, not a quantity: a unit of its own that hosts
  // render as the bare index beside the scale point's name.
  return "[ a units:Unit ; rdfs:label \"response\" ; units:render \"%d\" ]";
}

// Control i follows the 2 * channelCount audio ports, so a stereo plug-in's first control has
// index 4. The i-th Control of the adapters picks the setting.
void WriteControlPorts(std::ostream& out, const adapters::PortLayout& plugin) {
  for (uint32_t i = 0; i < plugin.controlCount; ++i) {
    const settings::SettingInfo& info = settings::Info(adapters::SettingOf(static_cast<Control>(i)));
    const bool choice = info.setting == settings::Setting::kType;
    out << " , [\n"
        << "        a lv2:ControlPort, lv2:InputPort ;\n"
        << "        lv2:index " << 2 * plugin.channelCount + i << " ;\n"
        << "        lv2:symbol \"" << info.optionName << "\" ;\n"
        << "        lv2:name \"" << info.label << "\" ;\n"
        << "        lv2:default " << Value(info, info.pluginDefault) << " ;\n"
        << "        lv2:minimum " << Value(info, info.lowest) << " ;\n"
        << "        lv2:maximum " << Value(info, info.highest) << " ;\n";
    if (info.whole || info.logarithmic) {
      // The first property is written after the predicate, and later ones are written after a
      // comma.
      const char* separator = "        lv2:portProperty ";
      auto property = [&](const char* name) {
        out << separator << name;
        separator = ", ";
      };
      if (info.whole) property("lv2:integer");
      if (info.logarithmic) property("pprops:logarithmic");
      if (choice) property("lv2:enumeration");
      // A choice leaves the statement open, because its scale points follow, each starting with "
      // ;".
      out << (choice ? "" : " ;\n");
    }
    if (choice) {
      // Each filter type's position in kFilterTypes becomes its rdf:value, so the port's integer
      // value indexes that table.
      for (uint32_t type = 0; type < settings::kFilterTypes.size(); ++type) {
        out << " ;\n        lv2:scalePoint [ rdfs:label \"" << settings::kFilterTypes[type].slug
            << "\" ; rdf:value " << type << " ]";
      }
      out << " ;\n        units:unit " << UnitOf(info.setting) << "\n    ]";
    } else {
      out << "        units:unit " << UnitOf(info.setting) << "\n    ]";
    }
  }
}

void WriteManifest(std::ostream& out, const char* binary) {
  out << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
      << "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n";
  for (const char* uri : kUris) {
    out << "\n<" << uri << ">\n"
        << "    a lv2:Plugin ;\n"
        << "    lv2:binary <" << binary << "> ;\n"
        << "    rdfs:seeAlso <sonquet.ttl> .\n";
  }
}

void WriteDescription(std::ostream& out) {
  out << "# Written by sonquet-lv2-describe from the library's own ranges and defaults.\n"
      << "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
      << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
      << "@prefix pg: <http://lv2plug.in/ns/ext/port-groups#> .\n"
      << "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
      << "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
      << "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
      << "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n";
  // A bass boost is classed as an EQ plug-in; every other effect is classed as a filter.
  for (std::size_t i = 0; i < kPluginCatalogue.size(); ++i) {
    const adapters::PortLayout& plugin = kPluginCatalogue[i];
    out << "\n<" << kUris[i] << ">\n"
        << "    a lv2:Plugin, "
        << (plugin.effect == adapters::Effect::kBassBoost ? "lv2:EQPlugin" : "lv2:FilterPlugin")
        << " ;\n"
        << "    doap:name \"" << adapters::PluginName(plugin).c_str() << "\" ;\n"
        << "    doap:license <http://opensource.org/licenses/mit> ;\n"
        << "    lv2:minorVersion " << SONQUET_VERSION_MINOR << " ;\n"
        << "    lv2:microVersion " << SONQUET_VERSION_PATCH << " ;\n"
        << "    lv2:optionalFeature lv2:hardRTCapable ;\n";
    WriteAudioPorts(out, i);
    WriteControlPorts(out, plugin);
    // Ends the plug-in's statement after its last control port.
    out << " .\n";
    WriteGroups(out, i);
  }
}

}  // namespace
}  // namespace sonquet::lv2

template <class Write>
bool WriteFile(const std::string& path, Write write) {
  // A failed open leaves the stream failed, and the writes then do nothing.
  std::ofstream out(path);
  write(out);
  // Closing flushes the buffer, so a write error shows in the stream state checked below.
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
  // Because of &&, sonquet.ttl is written only after manifest.ttl has succeeded.
  const bool written =
      WriteFile(bundle + "/manifest.ttl",
                [&](std::ostream& out) { sonquet::lv2::WriteManifest(out, binary); }) &&
      WriteFile(bundle + "/sonquet.ttl",
                [](std::ostream& out) { sonquet::lv2::WriteDescription(out); });
  return written ? 0 : 1;
}

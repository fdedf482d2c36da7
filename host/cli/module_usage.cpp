/*
 * Looks up an effect in adapters::kEffects by its command-line slug and reports, as text for help
 * and checks, what it does and which parameter options it uses. Every public function goes through
 * EffectNamed, a linear search. An unknown name yields empty text, or true from ModuleUsesOption.
 * Option names come from settings::Info for each of the effect's first useCount uses, each with
 * "--" before it.
 */
#include "cli/module_usage.h"

#include "sonquet/adapters/effect_settings.h"

namespace sonquet::host {
namespace {

using adapters::EffectInfo;

// What an effect does, as `list` says it.
const char* WhatItDoes(adapters::Effect effect) {
  // kVariableFilters breaks out, so it, and any value the switch does not name, gets the biquad
  // text below.
  switch (effect) {
    case adapters::Effect::kBassBoost:
      return "low shelf, boosts or cuts below the frequency";
    case adapters::Effect::kVariableFilters:
      break;
  }
  return "biquad with eight responses (lowpass, highpass, bandpass, notch, shelves, peaking, "
         "level)";
}

// First entry whose slug equals the name exactly; null when none does.
const EffectInfo* EffectNamed(std::string_view commandLineName) {
  for (const EffectInfo& effect : adapters::kEffects) {
    if (effect.slug == commandLineName) return &effect;
  }
  return nullptr;
}

}  // namespace

std::string ModuleChoices() {
  std::string choices;
  // The index printed is the effect's position in kEffects. With three effects a, b and c: i=0
  // adds no separator, i=1 adds ", ", and i=2 is last and adds " or ", giving "a (0), b (1) or c
  // (2)".
  for (size_t i = 0; i < adapters::kEffects.size(); ++i) {
    choices += (i == 0 ? "" : i + 1 == adapters::kEffects.size() ? " or " : ", ") +
               std::string(adapters::kEffects[i].slug) + " (" + std::to_string(i) + ")";
  }
  return choices;
}

std::string DescribeModuleUse(std::string_view commandLineName) {
  const EffectInfo* effect = EffectNamed(commandLineName);
  if (effect == nullptr) return {};
  return std::string(WhatItDoes(effect->effect)) + " (uses " + ModuleOptions(commandLineName) + ")";
}

bool ModuleUsesOption(std::string_view commandLineName, std::string_view option) {
  const EffectInfo* effect = EffectNamed(commandLineName);
  if (effect == nullptr) return true;
  for (size_t i = 0; i < effect->useCount; ++i) {
    // The whole option text is compared, dashes included, so "--q" can match but "q" never does.
    if (option == "--" + std::string(settings::Info(effect->uses[i]).optionName)) return true;
  }
  return false;
}

std::string ModuleOptions(std::string_view commandLineName) {
  const EffectInfo* effect = EffectNamed(commandLineName);
  if (effect == nullptr) return {};
  std::string options;
  for (size_t i = 0; i < effect->useCount; ++i) {
    options += (i == 0 ? "--" : ", --") + std::string(settings::Info(effect->uses[i]).optionName);
  }
  return options;
}

}  // namespace sonquet::host

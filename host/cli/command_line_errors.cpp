#include "cli/command_line_errors.h"

#include <algorithm>
#include <regex>
#include <vector>

#include "base/suggestion.h"

namespace sonquet::host {
namespace {

// The command the user chose, or null when none was recognised.
const CLI::App* ChosenCommand(const CLI::App& root) {
  const std::vector<const CLI::App*> chosen = root.get_subcommands({});
  for (const CLI::App* command : chosen) {
    if (command->parsed()) return command;
  }
  return nullptr;
}

// "settings set": the commands given, outermost first; empty for none.
std::string CommandPath(const CLI::App& root) {
  std::string path;
  for (const CLI::App* app = ChosenCommand(root); app != nullptr; app = ChosenCommand(*app)) {
    path += (path.empty() ? "" : " ") + app->get_name();
  }
  return path;
}

// "settings set --help": the help of the deepest command given.
std::string HelpFor(const CLI::App& root) {
  const std::string path = CommandPath(root);
  return path.empty() ? "--help" : path + " --help";
}

std::vector<std::string> OptionNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
  }
  return names;
}

// The commands other than `except` that take option `name`: "process and plot".
std::string CommandsTaking(const CLI::App& root, const std::string& name, const CLI::App* except) {
  std::vector<std::string> takers;
  for (const CLI::App* command : root.get_subcommands({})) {
    if (command == except) continue;
    const std::vector<std::string> names = OptionNames(*command);
    if (std::find(names.begin(), names.end(), name) != names.end()) {
      takers.push_back(command->get_name());
    }
  }
  std::string list;
  for (size_t i = 0; i < takers.size(); ++i) {
    list += (i == 0 ? "" : i + 1 == takers.size() ? " and " : ", ") + takers[i];
  }
  return list;
}

// An unknown option word: misplaced, another command's, or a slip.
std::string DescribeUnknownOption(const CLI::App& root, const CLI::App* command,
                                  const std::string& word) {
  const std::string name = word.substr(0, word.find('='));
  std::vector<std::string> names = OptionNames(root);
  if (command == nullptr) {
    const std::string takers = CommandsTaking(root, name, nullptr);
    if (!takers.empty()) return name + ": an option of " + takers + ": put it after the command name";
    return name + ": unknown option" + DidYouMean(name, names) + " (see --help)";
  }
  const std::vector<std::string> own = OptionNames(*command);
  // The command takes it, so the parser met it before the command's name.
  if (std::find(own.begin(), own.end(), name) != own.end()) {
    return name + ": an option of " + command->get_name() +
           ", given before it: put it after the command name";
  }
  if (const std::string takers = CommandsTaking(root, name, command); !takers.empty()) {
    return name + ": not an option of " + command->get_name() + " (" + takers + " take" +
           (takers.find(' ') == std::string::npos ? "s" : "") + " it)";
  }
  names.insert(names.end(), own.begin(), own.end());
  return name + ": unknown option of " + command->get_name() + DidYouMean(name, names) +
         " (see --help)";
}

// Words the parser could not place: an unknown option is named before a
// stray value, whatever order the parser kept them in.
std::string DescribeExtras(const CLI::App& root) {
  const CLI::App* command = ChosenCommand(root);
  std::vector<std::string> extras = root.remaining(true);
  if (extras.empty()) return "unexpected arguments";
  std::string word = extras.front();
  for (const std::string& extra : extras) {
    if (extra.starts_with("-")) {
      word = extra;
      break;
    }
  }
  if (word.starts_with("-")) return DescribeUnknownOption(root, command, word);
  if (command == nullptr) {
    std::vector<std::string> commands;
    for (const CLI::App* sub : root.get_subcommands({})) commands.push_back(sub->get_name());
    return word + ": unknown command" + DidYouMean(word, commands) + " (see --help)";
  }
  return word + ": unexpected argument to " + CommandPath(root) + " (see " + HelpFor(root) + ")";
}

// The option `name` ("--quiet") of the chosen command or of the program.
const CLI::Option* OptionNamed(const CLI::App& root, const std::string& name) {
  const CLI::App* command = ChosenCommand(root);
  if (command != nullptr) {
    if (const CLI::Option* option = command->get_option_no_throw(name)) return option;
  }
  return root.get_option_no_throw(name);
}

}  // namespace

std::string DescribeParseError(const CLI::App& root, const CLI::ParseError& error) {
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) return DescribeExtras(root);
  const std::string message = error.what();
  std::smatch match;
  static const std::regex kRequired(R"(^(\S+) is required$)");
  if (std::regex_match(message, match, kRequired)) {
    return match[1].str() + ": missing (see " + HelpFor(root) + ")";
  }
  const std::string help = "see " + HelpFor(root);
  static const std::regex kValueMissing(R"(^(\S+): \d+ required (\S+) missing$)");
  if (std::regex_match(message, match, kValueMissing)) {
    return match[1].str() + ": missing its value, " + match[2].str() + " (" + help + ")";
  }
  static const std::regex kNotConverted(R"(^Could not convert: (\S+) = (.*)$)");
  if (std::regex_match(message, match, kNotConverted)) {
    const CLI::Option* option = OptionNamed(root, match[1].str());
    if (option != nullptr && option->get_expected_max() == 0) {
      return match[1].str() + ": takes no value ('" + match[2].str() + "' given)";
    }
    return match[1].str() + ": '" + match[2].str() + "' is not a value it takes (" + help + ")";
  }
  return message;
}

}  // namespace sonquet::host

/*
 * Turns CLI11 parse errors into "WHAT: WHY" messages. An ExtrasError goes to DescribeExtras, which
 * picks the first leftover word that starts with "-", or else the first leftover word. It names
 * that word as an unknown option, an unknown command or an unexpected argument, with DidYouMean
 * drawing on the option or command names. Other errors are matched by regex against the parser's
 * message; a message that neither pattern matches is passed on unchanged.
 */
#include "command_line_errors.h"

#include <regex>
#include <vector>

#include "suggestion.h"

namespace sonquet::host {
namespace {

// The command the user chose, or null when none was recognised.
const CLI::App* ChosenCommand(const CLI::App& root) {
  // An empty filter lists every subcommand; the first one that parsed counts as chosen.
  const std::vector<const CLI::App*> chosen = root.get_subcommands({});
  for (const CLI::App* command : chosen) {
    if (command->parsed()) return command;
  }
  return nullptr;
}

std::vector<std::string> OptionNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::Option* option : app.get_options()) {
    // get_lnames gives long names without dashes; "--" is put back so they compare with the word
    // as typed.
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
  }
  return names;
}

// Words the parser could not place: an unknown option is named before a
// stray value, whatever order the parser kept them in.
std::string DescribeExtras(const CLI::App& root) {
  const CLI::App* command = ChosenCommand(root);
  // true takes in the subcommands' leftovers as well as the root's.
  std::vector<std::string> extras = root.remaining(true);
  if (extras.empty()) return "unexpected arguments";
  std::string word = extras.front();
  for (const std::string& extra : extras) {
    if (extra.starts_with("-")) {
      word = extra;
      break;
    }
  }
  if (word.starts_with("-")) {
    // Suggestions draw on the root's options and the chosen command's, since the user may have
    // meant either.
    std::vector<std::string> names = OptionNames(root);
    std::string where;
    if (command != nullptr) {
      const std::vector<std::string> own = OptionNames(*command);
      names.insert(names.end(), own.begin(), own.end());
      where = " of " + command->get_name();
    }
    return word + ": unknown option" + where + DidYouMean(word, names) + " (see --help)";
  }
  // A stray word with no command chosen is taken for a mistyped command.
  if (command == nullptr) {
    std::vector<std::string> commands;
    for (const CLI::App* sub : root.get_subcommands({})) commands.push_back(sub->get_name());
    return word + ": unknown command" + DidYouMean(word, commands) + " (see --help)";
  }
  return word + ": unexpected argument to " + command->get_name() + " (see " +
         command->get_name() + " --help)";
}

}  // namespace

std::string DescribeParseError(const CLI::App& root, const CLI::ParseError& error) {
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) return DescribeExtras(root);
  const std::string message = error.what();
  std::smatch match;
  // Compiled once. "--input is required" becomes "--input: missing (see process --help)" when
  // process was chosen.
  static const std::regex kRequired(R"(^(\S+) is required$)");
  if (std::regex_match(message, match, kRequired)) {
    const CLI::App* command = ChosenCommand(root);
    const std::string help = command != nullptr ? command->get_name() + " --help" : "--help";
    return match[1].str() + ": missing (see " + help + ")";
  }
  // "--gain: Value 40 not in range -30 to 30" becomes "--gain: '40' must be a number from -30 to
  // 30".
  static const std::regex kRange(R"(^(\S+): Value (.*) not in range (\S+) to (\S+)$)");
  if (std::regex_match(message, match, kRange)) {
    return match[1].str() + ": '" + match[2].str() + "' must be a number from " + match[3].str() +
           " to " + match[4].str();
  }
  return message;
}

}  // namespace sonquet::host

#include "flags/example_app.h"

#include "flags/holders.h"

namespace {

// The target type is deduced, so a caller names just the holder type. The field is passed on by
// reference, so the holder's constructor receives the field itself and not a copy.
template <typename T, typename Target>
std::shared_ptr<flags::valueHolder> holder(Target& target) {
  return std::make_shared<T>(target);
}

}  // namespace

exampleApp::exampleApp()
    : app(flags::makeApplication(
          "tool",
          "Packs an input file into chunks of a chosen size and checks a packed input against its "
          "list of chunks.\nExample: tool pack input.img alpha",
          "2.5")) {
  app.builtin(flags::builtinAction::help).shortName = 'h';
  app.builtin(flags::builtinAction::version).shortName = 'v';
  app.commands.push_back(
      {.name = "pack",
       .help = "Packs an input file into chunks.",
       .options = {{.name = "size",
                    .shortName = 's',
                    .help = "Size of one chunk in bytes, with an optional unit suffix such as M or "
                            "G. Example: -s 2G",
                    .defaultText = "4G",
                    .value = holder<flags::stringValue>(size),
                    .hints = {"2M", "2G", "4G"}},
                   {.name = "out",
                    .shortName = 'o',
                    .help = "Prefix of the output files.",
                    .value = holder<flags::stringValue>(out)},
                   {.name = "secret",
                    .help = "Never listed.",
                    .hidden = true,
                    .value = holder<flags::stringValue>(secret)}},
       .args = {{.name = "input",
                 .help = "Input file to pack.",
                 .required = true,
                 .value = holder<flags::stringValue>(input)},
                {.name = "kind",
                 .help = "Kind of chunk, one or more of alpha, beta and betamax, each giving one "
                         "output file of its own.",
                 .required = true,
                 .collectsRest = true,
                 .value = holder<flags::stringListValue>(kinds),
                 .hints = {"alpha", "beta", "betamax"}}}});
  app.commands.push_back(
      {.name = "check",
       .help = "Checks a packed input against its list.\nThe exit code counts the chunks that "
               "differ.\nIt stays 9 above nine.",
       .options = {{.name = "report",
                    .shortName = 'r',
                    .help = "Name of the report.",
                    .value = holder<flags::stringValue>(report),
                    .hints = {"*.txt", "*.md"}}},
       .args = {{.name = "input",
                 .help = "Input file to check.",
                 .required = true,
                 .value = holder<flags::stringValue>(input)},
                {.name = "list",
                 .help = "List of chunks.",
                 .required = true,
                 .value = holder<flags::stringValue>(list)}}});
}

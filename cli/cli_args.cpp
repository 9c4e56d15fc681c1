/*
 * Turns argv into a CliArgs in two passes. The loop sorts each argument into shared flags, command
 * flags (only remembered as seen), or words: the command name followed by its operands. Afterwards
 * the command is looked up, flags it does not use are refused, and each command checks its operand
 * count and converts its operands. Any parse problem surfaces as a UsageError, including a
 * ConfigError from the profile flags.
 */
#include "cli/cli_args.h"

#include "state/amount_text.h"

#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

namespace plr::cli {

// runCommand prints this for help, followed by the profile flags' own help text.
const char* const kUsage =
    "usage: pelorin-cli [--profile DIR] [--config FILE] [--json] COMMAND [ARGS]\n"
    "\n"
    "commands:\n"
    "  status                        block count, sync, connections, balance, price\n"
    "  balance                       balance and pending amount\n"
    "  history [--limit N]           transactions, newest first\n"
    "  receive [--new]               receive address and its QR code\n"
    "  send ADDRESS AMOUNT|max [--yes]\n"
    "                                send coins; asks first unless --yes\n"
    "  import-key [-] [--label TEXT] import a private key into the node wallet: typed at the\n"
    "                                terminal without echo, or one line from stdin with -\n"
    "  register                      register this device with the proxy\n"
    "  price                         USD price and the fiat table\n"
    "  forget-server-key             forget the pinned key of the configured server\n"
    "\n"
    "options:\n"
    "  --json               print one JSON value\n"
    "  --help               show this text\n";

namespace {

// A function-local static, built on first use and then shared by every lookup.
const std::map<std::string, Command>& commandNames() {
    static const std::map<std::string, Command> names = {
        {"help", Command::help},
        {"status", Command::status},
        {"balance", Command::balance},
        {"history", Command::history},
        {"receive", Command::receive},
        {"send", Command::send},
        {"import-key", Command::importKey},
        {"register", Command::registerDevice},
        {"price", Command::price},
        {"forget-server-key", Command::forgetServerKey},
    };
    return names;
}

// from_chars must consume the whole text, so "10x" stops early and fails. Overflow sets an error
// code, and "0" or "-3" parse but fall below 1, so each case throws.
int parseLimit(const std::string& text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 1)
        throw UsageError("--limit needs a whole number of at least 1, not \"" + text + "\"");
    return value;
}

// The test is written as !(v > 0) so that zero, negatives and a NaN all fail alongside text that
// parseCoinAmount rejected outright.
double parseSendAmount(const std::string& text) {
    const auto value = parseCoinAmount(text);
    if (!value || !(*value > 0))
        throw UsageError("invalid amount \"" + text +
                         "\": give a number above 0 with at most 8 decimals, or max");
    return *value;
}

} // namespace

CliArgs parseCliArgs(int argc, char** argv) {
    CliArgs args;
    std::vector<std::string> words; // the command and its operands, in order
    std::string commandName;

    // Advances the loop index past the flag and returns the following argument as its value. A
    // flag that is the last argument is a usage error.
    auto valueOf = [&](int& i) -> std::string {
        if (i + 1 >= argc)
            throw UsageError(std::string(argv[i]) + " needs a value");
        return argv[++i];
    };
    // Command flags are checked once the command is known.
    std::optional<std::string> limitText, labelText;
    bool sawNew = false, sawYes = false, sawHelp = false;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        try {
            // Profile flags are tried first, and when parseProfileFlag claims an argument the loop
            // moves straight on.
            if (parseProfileFlag(argc, argv, i, args.profile))
                continue;
        } catch (const ConfigError& e) {
            throw UsageError(e.what());
        }
        if (arg == "--json")
            args.json = true;
        else if (arg == "--help" || arg == "-h")
            sawHelp = true;
        else if (arg == "--limit")
            limitText = valueOf(i);
        else if (arg == "--label")
            labelText = valueOf(i);
        else if (arg == "--new")
            sawNew = true;
        else if (arg == "--yes" || arg == "-y")
            sawYes = true;
        else if (arg == "--")
            for (++i; i < argc; ++i)
                words.emplace_back(argv[i]);
        else if (arg.size() > 1 && arg[0] == '-' && words.empty())
            throw UsageError("unknown option " + arg);
        else if (arg.size() > 1 && arg[0] == '-' && !(words[0] == "send" && words.size() == 2))
            throw UsageError("unknown option " + arg);
        else
            words.push_back(arg); // includes a negative amount, rejected below
    }

    // --help wins before the command is looked up, so even an unknown command prints the usage.
    // Errors already thrown inside the loop still end parsing first.
    if (sawHelp) {
        args.command = Command::help;
        return args;
    }
    if (words.empty())
        throw UsageError("no command given");

    const auto found = commandNames().find(words[0]);
    if (found == commandNames().end())
        throw UsageError("unknown command \"" + words[0] + "\"");
    args.command = found->second;
    const std::string& name = words[0];
    // Operands exclude the command name itself.
    const std::vector<std::string> operands(words.begin() + 1, words.end());

    auto expectOperands = [&](size_t count, const char* shape) {
        if (operands.size() != count)
            throw UsageError(std::string("usage: pelorin-cli ") + shape);
    };
    auto refuse = [&](bool present, const char* flag) {
        if (present)
            throw UsageError(std::string(flag) + " does not apply to " + name);
    };
    // Each command flag is refused unless the command uses it; for example, balance --yes fails
    // with "--yes does not apply to balance".
    refuse(limitText && args.command != Command::history, "--limit");
    refuse(labelText && args.command != Command::importKey, "--label");
    refuse(sawNew && args.command != Command::receive, "--new");
    refuse(sawYes && args.command != Command::send, "--yes");

    switch (args.command) {
    case Command::history:
        expectOperands(0, "history [--limit N]");
        if (limitText)
            args.limit = parseLimit(*limitText);
        break;
    case Command::receive:
        expectOperands(0, "receive [--new]");
        args.newAddress = sawNew;
        break;
    case Command::send:
        expectOperands(2, "send ADDRESS AMOUNT|max [--yes]");
        args.address = operands[0];
        if (args.address.empty())
            throw UsageError("the address is empty");
        // The literal word max selects the whole balance, and any other text must parse as a
        // positive amount.
        args.sendMax = operands[1] == "max";
        if (!args.sendMax)
            args.amount = parseSendAmount(operands[1]);
        args.yes = sawYes;
        break;
    case Command::importKey:
        // Never the key itself: argv is visible to every user (ps) and kept in shell history.
        if (operands.size() > 1 || (operands.size() == 1 && operands[0] != "-"))
            throw UsageError("import-key does not take the key on the command line, where other "
                             "users and the shell history can see it: run pelorin-cli import-key "
                             "and type it, or pipe it into pelorin-cli import-key -");
        // Only "-" survives the check above, so exactly one operand means the key comes from
        // stdin.
        args.keyFromStdin = operands.size() == 1;
        args.label = labelText.value_or("");
        break;
    case Command::help:
    case Command::status:
    case Command::balance:
    case Command::registerDevice:
    case Command::price:
    case Command::forgetServerKey:
        if (!operands.empty())
            throw UsageError(name + " takes no arguments");
        break;
    }
    return args;
}

} // namespace plr::cli

/*
 * Checks parseCliArgs against accepted and refused command lines. A helper builds a writable argv
 * with the program name in front. Accepted cases each check the fields they set. Refused cases
 * must throw UsageError with a message on a single line, and a private key typed in argv must be
 * refused without being echoed back.
 */
#include "cli/cli_args.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <vector>

namespace plr::cli {
namespace {

// The words are taken by value, so their buffers stay alive and writable while parseCliArgs reads
// the char pointers. argv has no terminating null, only argc entries.
CliArgs parse(std::vector<std::string> words) {
    words.insert(words.begin(), "pelorin-cli");
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    return parseCliArgs(static_cast<int>(argv.size()), argv.data());
}

TEST(CliArgs, AcceptsEachCommandWithItsFlags) {
    struct Case {
        std::vector<std::string> words;
        std::function<void(const CliArgs&)> check;
    };
    // Flags may come before or after the command, and --help after a command turns the whole line
    // into the help command.
    const Case cases[] = {
        {{"status"}, [](const CliArgs& a) { EXPECT_EQ(a.command, Command::status); }},
        {{"--json", "balance"},
         [](const CliArgs& a) {
             EXPECT_EQ(a.command, Command::balance);
             EXPECT_TRUE(a.json);
         }},
        {{"history", "--limit", "5", "--json"},
         [](const CliArgs& a) {
             EXPECT_EQ(a.limit, 5);
             EXPECT_TRUE(a.json);
         }},
        {{"receive", "--new"}, [](const CliArgs& a) { EXPECT_TRUE(a.newAddress); }},
        {{"send", "Taddr", "1.5", "--yes"},
         [](const CliArgs& a) {
             EXPECT_EQ(a.address, "Taddr");
             // 1.5 is exactly representable as a double, so exact equality holds.
             EXPECT_EQ(a.amount, 1.5);
             EXPECT_FALSE(a.sendMax);
             EXPECT_TRUE(a.yes);
         }},
        {{"send", "Taddr", "max"},
         [](const CliArgs& a) {
             EXPECT_TRUE(a.sendMax);
             EXPECT_FALSE(a.yes);
         }},
        {{"import-key", "-", "--label", "cold storage"},
         [](const CliArgs& a) {
             EXPECT_TRUE(a.keyFromStdin);
             EXPECT_EQ(a.label, "cold storage");
         }},
        {{"import-key"}, [](const CliArgs& a) { EXPECT_FALSE(a.keyFromStdin); }},
        {{"--profile", "/tmp/p", "--config", "/tmp/c.json", "register"},
         [](const CliArgs& a) {
             EXPECT_EQ(a.command, Command::registerDevice);
             EXPECT_EQ(a.profile.profileDir, "/tmp/p");
             EXPECT_EQ(a.profile.configFile, "/tmp/c.json");
         }},
        {{"price", "--profile", "/tmp/p"},
         [](const CliArgs& a) { EXPECT_EQ(a.profile.profileDir, "/tmp/p"); }},
        {{"forget-server-key"},
         [](const CliArgs& a) { EXPECT_EQ(a.command, Command::forgetServerKey); }},
        {{"send", "--help"}, [](const CliArgs& a) { EXPECT_EQ(a.command, Command::help); }},
    };
    // SCOPED_TRACE tags any failure with the words of the case that produced it.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        c.check(parse(c.words));
    }
}

TEST(CliArgs, RefusesBadInputWithOneLineReason) {
    // Refused lines include: no command, an unknown command or flag, and stray words. Also
    // refused: a limit that is zero, not a number or missing, and amounts with a comma, spaces, a
    // sign, a non-finite or hex form, or nine decimals. So are an empty address, flags on the
    // wrong command, a key in argv, a repeated stdin marker, and a proxy port above 65535.
    const std::vector<std::string> cases[] = {
        {},
        {"frobnicate"},
        {"--verbose", "status"},
        {"status", "extra"},
        {"history", "--limit", "0"},
        {"history", "--limit", "ten"},
        {"history", "--limit"},
        {"send", "Taddr"},
        {"send", "Taddr", "1,5"},
        {"send", "Taddr", " 1"},
        {"send", "Taddr", "1.5 "},
        {"send", "Taddr", "0"},
        {"send", "Taddr", "-1"},
        {"send", "Taddr", "nan"},
        {"send", "Taddr", "inf"},
        // The node refuses what it cannot hold exactly: never round a typed amount.
        {"send", "Taddr", "0.123456789"},
        {"send", "Taddr", "0x1p-3"},
        {"send", "", "1"},
        {"balance", "--yes"},
        {"receive", "--label", "x"},
        {"import-key", "cVt4o7BGAig1UXywgGSmARhxMdzP5qvQsxKkSsc1XEkw3tDTQFpy"},
        {"import-key", "-", "-"},
        {"--proxy-port", "99999", "status"},
    };
    for (const auto& words : cases) {
        try {
            // A case that parses without throwing fails the test; an exception other than
            // UsageError escapes and fails it too.
            parse(words);
            ADD_FAILURE() << "accepted " << ::testing::PrintToString(words);
        } catch (const UsageError& e) {
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << e.what();
        }
    }
}

TEST(CliArgs, AKeyOnTheCommandLineIsRefusedWithoutRepeatingIt) {
    const std::string key = "cVt4o7BGAig1UXywgGSmARhxMdzP5qvQsxKkSsc1XEkw3tDTQFpy";
    try {
        parse({"import-key", key, "--label", "x"});
        ADD_FAILURE() << "accepted a key in argv";
    } catch (const UsageError& e) {
        const std::string message = e.what();
        // The message must say the key came from the command line and point to reading it with
        // import-key -, yet must not contain the key itself.
        EXPECT_NE(message.find("command line"), std::string::npos) << message;
        EXPECT_NE(message.find("import-key -"), std::string::npos) << message;
        EXPECT_EQ(message.find(key), std::string::npos) << message;
    }
}

} // namespace
} // namespace plr::cli

// The key prompt on a real pseudo-terminal: what the terminal shows while the key is typed.
#include "cli/secret_input.h"

#include <gtest/gtest.h>

#include <ext/stdio_filebuf.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace plr::cli {
namespace {

using namespace std::chrono_literals;

// Opens a pseudo-terminal pair. The master end plays the person at the keyboard and reads back
// what the terminal displays; the slave end is what the code under test reads from and configures.
class Pty {
public:
    Pty() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ::grantpt(master);
        ::unlockpt(master);
        slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    }
    ~Pty() {
        ::close(slave);
        ::close(master);
    }
    // Reads the slave's local flags; ECHO being set means typed characters are shown back on the
    // master.
    bool echoes() const {
        termios t{};
        ::tcgetattr(slave, &t);
        return (t.c_lflag & ECHO) != 0;
    }
    // Everything the terminal shows until it has been quiet for a moment (bounded).
    std::string shown() const {
        std::string out;
        char buffer[256];
        // At most 50 reads, each waiting up to 100 ms, so the loop ends after 100 ms of quiet or
        // about five seconds of steady output.
        for (int rounds = 0; rounds < 50; ++rounds) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                break;
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            out.append(buffer, static_cast<size_t>(n));
        }
        return out;
    }
    int master = -1;
    int slave = -1;
};

TEST(SecretInput, TheTerminalDoesNotShowTheKeyAndEchoesAgainAfterwards) {
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    ASSERT_TRUE(pty.echoes());
    // The stream gets its own duplicate descriptor, which the filebuf closes, while Pty closes the
    // original.
    __gnu_cxx::stdio_filebuf<char> buffer(::dup(pty.slave), std::ios::in);
    std::istream in(&buffer);
    // readSecretLine runs on another thread because it blocks until a line arrives; it gets the
    // slave descriptor so it can switch echo off and back on.
    auto line = std::async(std::launch::async, [&] { return readSecretLine(in, pty.slave); });

    // Typed only once the echo is off, as a person at the prompt would.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // Waits up to five seconds for echo to go off before typing; typing earlier would let the
    // terminal show the key.
    while (pty.echoes() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_FALSE(pty.echoes());
    const std::string typed = "cVt4o7BGAig1UXywgGSmARhxMdzP5qvQsxKkSsc1XEkw3tDTQFpy\n";
    ASSERT_EQ(::write(pty.master, typed.data(), typed.size()), ssize_t(typed.size()));

    ASSERT_EQ(line.wait_for(5s), std::future_status::ready);
    const SecretLine got = line.get();
    EXPECT_EQ(got.status, SecretLine::Status::ok);
    EXPECT_EQ(got.text, "cVt4o7BGAig1UXywgGSmARhxMdzP5qvQsxKkSsc1XEkw3tDTQFpy");
    const std::string shown = pty.shown();
    // No part of the key may appear in the output, yet the newline must, and echo must be on again
    // afterwards.
    EXPECT_EQ(shown.find("cVt4"), std::string::npos) << shown;
    EXPECT_NE(shown.find('\n'), std::string::npos) << "the line still ends on screen";
    EXPECT_TRUE(pty.echoes());
}

TEST(SecretInput, PipedInputNeedsNoTerminal) {
    // With -1 as descriptor no terminal is touched: only the first line is taken, with its blanks
    // and CR trimmed.
    std::istringstream piped("  key one \r\nsecond\n");
    const SecretLine got = readSecretLine(piped, -1);
    EXPECT_EQ(got.status, SecretLine::Status::ok);
    EXPECT_EQ(got.text, "key one");
}

} // namespace
} // namespace plr::cli

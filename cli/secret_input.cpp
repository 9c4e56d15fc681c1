/*
 * Reads one line while a scoped guard turns off terminal echo, caps its length, trims blanks and
 * zeroes the working buffer before returning.
 */
#include "cli/secret_input.h"

#include <termios.h>
#include <unistd.h>

namespace plr::cli {
namespace {

// Echo off for its lifetime; the newline is still echoed so the prompt line ends.
class EchoOff {
public:
    explicit EchoOff(int fd) : fd_(fd) {
        // A negative descriptor, or one that is not a terminal, leaves fd_ at -1, so nothing is
        // changed or restored.
        if (fd_ < 0 || ::tcgetattr(fd_, &saved_) != 0) {
            fd_ = -1;
            return;
        }
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        if (::tcsetattr(fd_, TCSAFLUSH, &quiet) != 0)
            fd_ = -1;
    }
    ~EchoOff() {
        if (fd_ >= 0)
            ::tcsetattr(fd_, TCSAFLUSH, &saved_);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    int fd_;
    termios saved_{};
};

} // namespace

SecretLine readSecretLine(std::istream& in, int terminalFd) {
    EchoOff quiet(terminalFd);
    std::string line;
    line.reserve(kMaxSecretLine + 1);
    // The check runs before each push, so a 256-character line is accepted and a 257th character
    // gives tooLong.
    for (char c; in.get(c) && c != '\n';) {
        if (line.size() == kMaxSecretLine) {
            line.assign(line.size(), '\0'); // not left readable in freed memory
            return {SecretLine::Status::tooLong, {}};
        }
        line.push_back(c);
    }
    // End of input with nothing read gives the default, Status::ended; a last line without a
    // newline is still ok.
    if (!in && line.empty())
        return {};
    const auto first = line.find_first_not_of(" \t\r");
    const auto last = line.find_last_not_of(" \t\r");
    SecretLine out{SecretLine::Status::ok, {}};
    // An all-blank line yields ok with empty text.
    if (first != std::string::npos)
        out.text = line.substr(first, last - first + 1);
    line.assign(line.size(), '\0');
    return out;
}

} // namespace plr::cli

#pragma once

#include <functional>

namespace plr {

// A fingerprint reader that knows the current user's enrolled fingers (fprintd on a Linux
// desktop). Plain C++, so the core decides with it and never sees the desktop bus.
class FingerprintReader {
public:
    using Result = std::function<void(bool matched)>;

    virtual ~FingerprintReader() = default;
    // A reader is present and at least one finger of the current user is enrolled.
    virtual bool canVerify() = 0;
    // `result` runs exactly once, on any thread; a reader that never answers ends as a failure.
    virtual void verify(Result result) = 0;
};

} // namespace plr

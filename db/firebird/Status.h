// Firebird status objects, and their failures as EKestError carrying
// Firebird's own text. Internal to the Firebird access files.
#pragma once

#include <firebird/Interface.h>

#include <string>

namespace kl::fb {

// A status object that lives as long as one call sequence.
class TStatus {
public:
    TStatus();
    ~TStatus();
    TStatus(const TStatus&) = delete;
    TStatus& operator=(const TStatus&) = delete;

    // What to pass as the status argument of Firebird calls.
    Firebird::CheckStatusWrapper* Get() { return &FWrapper; }
    // True when the last call failed.
    [[nodiscard]] bool Failed() const { return (FWrapper.getState() & Firebird::IStatus::STATE_ERRORS) != 0; }
    // Firebird's own text for the failure, its lines joined by line breaks.
    [[nodiscard]] std::string Text();
    // True when the failure says the connection to the server is gone
    // (network error, server or database shut down).
    [[nodiscard]] bool ConnectionLost() const;
    // Throws the failure (if any) and clears the status for the next call:
    // EFbConnectionLost for a lost connection, EKestError for the rest.
    void Check();

private:
    Firebird::IStatus* FStatus;
    Firebird::CheckStatusWrapper FWrapper;
};

}  // namespace kl::fb

// TLogger: the levelled logger of the FTP library.
#pragma once

#include <functional>
#include <string>

namespace kl {

enum TLogLevel { logDebug, logInfo, logWarn, logError, logFatal };

// (Sender = the logger's owner, level, message)
using TLogEvent = std::function<void(const void* sender, TLogLevel level, const std::u16string& message)>;

class TLogger {
public:
    // `owner` is what OnLog receives as Sender; a logger without owner
    // swallows every message.
    explicit TLogger(const void* owner = nullptr) : FOwner(owner) {}
    ~TLogger() { FDestroying = true; }
    TLogger(const TLogger&) = delete;
    TLogger& operator=(const TLogger&) = delete;

    TLogLevel LogLevel = logInfo;  // messages below it are dropped
    TLogEvent OnLog;

    [[nodiscard]] const void* Owner() const noexcept { return FOwner; }

    void Log(TLogLevel level, const std::u16string& message) const;
    void Debug(const std::u16string& message) const { Log(logDebug, message); }
    void Info(const std::u16string& message) const { Log(logInfo, message); }
    void Warn(const std::u16string& message) const { Log(logWarn, message); }
    void Error(const std::u16string& message) const { Log(logError, message); }

private:
    const void* FOwner;
    bool FDestroying = false;
};

}  // namespace kl

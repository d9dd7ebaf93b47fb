/*
 * Hands messages at or above LogLevel to OnLog, with the owner as sender, unless the logger is
 * being destroyed.
 */
#include "ftp/FtpSimpleLogger.h"

namespace kl {

void TLogger::Log(TLogLevel level, const std::u16string& message) const {
    if (level < LogLevel || FDestroying) return;
    if (OnLog && FOwner) OnLog(FOwner, level, message);
}

}  // namespace kl

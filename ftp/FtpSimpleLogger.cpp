#include "ftp/FtpSimpleLogger.h"

namespace kl {

void TLogger::Log(TLogLevel level, const std::u16string& message) const {
    if (level < LogLevel || destroying_) return;
    if (OnLog && owner_) OnLog(owner_, level, message);
}

}  // namespace kl

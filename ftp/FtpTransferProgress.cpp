#include "ftp/FtpTransferProgress.h"

#include <chrono>

namespace kl {
namespace {

// Quotient rounded towards positive infinity (the divisor is positive).
int64_t CeilDiv(int64_t a, int64_t b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }

}  // namespace

uint32_t TickCount32() {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<uint32_t>(ms.count());
}

void TProgressIndicator::SetPosition(int64_t value) {
    if (value == FPosition) return;
    FPosition = value;
    if (FOnProgress) FOnProgress(this, FPosition, FMaximum);
}

void TProgressIndicator::SetMaximum(int64_t value) {
    FMaximum = value;
    FPosition = 0;
}

void TProgressIndicator::Start() {
    Reset();
    FStartTick = TickSource ? TickSource() : TickCount32();
}

void TProgressIndicator::GetStatus(int64_t position, TTransferStatus& status) {
    status = TTransferStatus{};
    const uint32_t now = TickSource ? TickSource() : TickCount32();
    const uint32_t elapsed = now - FStartTick;  // unsigned: survives the 32-bit wrap
    if (elapsed != 0 && FMaximum > 0) {
        const int64_t bytesPerMs = CeilDiv(position, elapsed);
        int64_t rate = bytesPerMs * 1000 + 1;  // +1 keeps the division below away from 0
        if (rate <= 0) rate = 1;               // a negative position must not divide by zero
        status.Percent = static_cast<int32_t>(CeilDiv(position * 100, FMaximum));
        // bytes/s to KB/s in ten-thousandths, rounded to nearest
        status.RateKBps = (rate * 10000 + 512) / 1024;
        status.RemainingTime = static_cast<double>(CeilDiv(FMaximum - position, rate)) / 86400.0;
        status.Changed = status.Percent > 0 && status.Percent != FLastPercent;
        FLastPercent = status.Percent;
    }
    if (OnIdle) OnIdle();
}

}  // namespace kl

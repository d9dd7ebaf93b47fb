// TProgressIndicator: position, percent, rate and remaining time of a transfer.
#pragma once

#include <cstdint>
#include <functional>

#include "ftp/FtpInterfaces.h"

namespace kl {

// Millisecond tick count of the steady clock, wrapping at 32 bits.
[[nodiscard]] uint32_t TickCount32();

class TProgressIndicator : public IProgressIndicator {
public:
    TProgressIndicator() = default;

    // Notifies OnProgress (Sender = this) when the value changes.
    void SetPosition(int64_t value) override;
    [[nodiscard]] int64_t GetPosition() const { return FPosition; }
    // Stores the maximum and sets the position to 0 without notification.
    void SetMaximum(int64_t value) override;
    [[nodiscard]] int64_t GetMaximum() const override { return FMaximum; }
    void SetOnProgress(TFtpProgressEvent handler) override { FOnProgress = std::move(handler); }
    [[nodiscard]] const TFtpProgressEvent& GetOnProgress() const override { return FOnProgress; }
    void Reset() override { FPosition = 0; }
    void Start() override;
    // Fills `status` for `position` bytes done since Start, then runs OnIdle
    // once (the GUI's event loop).
    void GetStatus(int64_t position, TTransferStatus& status) override;

    // Run once per GetStatus; the editor wires it to its event loop.
    std::function<void()> OnIdle;
    // The clock; replaceable so the arithmetic can be checked exactly.
    std::function<uint32_t()> TickSource = TickCount32;

private:
    int64_t FPosition = 0;
    int64_t FMaximum = 0;
    TFtpProgressEvent FOnProgress;
    int32_t FLastPercent = 0;
    uint32_t FStartTick = 0;
};

}  // namespace kl

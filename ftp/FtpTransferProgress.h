// TProgressIndicator: position, percent, rate and remaining time of a transfer.
#pragma once

#include "ftp/FtpInterfaces.h"

#include <cstdint>
#include <functional>

namespace kl {

// Millisecond tick count of the steady clock, wrapping at 32 bits.
[[nodiscard]] uint32_t TickCount32();

class TProgressIndicator : public IProgressIndicator {
public:
    TProgressIndicator() = default;

    // Notifies OnProgress (Sender = this) when the value changes.
    void SetPosition(int64_t value) override;
    [[nodiscard]] int64_t GetPosition() const { return position_; }
    // Stores the maximum and sets the position to 0 without notification.
    void SetMaximum(int64_t value) override;
    [[nodiscard]] int64_t GetMaximum() const override { return maximum_; }
    void SetOnProgress(TFtpProgressEvent handler) override { onProgress_ = std::move(handler); }
    [[nodiscard]] const TFtpProgressEvent& GetOnProgress() const override { return onProgress_; }
    void Reset() override { position_ = 0; }
    void Start() override;
    // Fills `status` for `position` bytes done since Start, then runs OnIdle
    // once (the GUI's event loop).
    void GetStatus(int64_t position, TTransferStatus& status) override;

    // Run once per GetStatus; the editor wires it to its event loop.
    std::function<void()> OnIdle;
    // The clock; replaceable so the arithmetic can be checked exactly.
    std::function<uint32_t()> TickSource = TickCount32;

private:
    int64_t position_ = 0;
    int64_t maximum_ = 0;
    TFtpProgressEvent onProgress_;
    int32_t lastPercent_ = 0;
    uint32_t startTick_ = 0;
};

}  // namespace kl

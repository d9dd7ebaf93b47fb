// Where the FTP password is kept: in the desktop keyring (the Secret Service
// of GNOME Keyring or KWallet, through QtKeychain) where one answers, so the
// settings file holds no "Password"; else, as before, in the owner-only
// settings file. Every keyring call waits with the event loop running
// (user input held back, so nothing starts meanwhile) and gives up after
// `timeoutMs`: the window never freezes, and a keyring that does not answer
// counts as none.
#pragma once

#include <QString>

#include "ftp/gui/FtpSettings.h"

namespace kl {

// Long enough for the desktop to ask the user to unlock the keyring.
constexpr int kKeyringTimeoutMs = 30000;

struct TStoredPassword {
    QString Password;
    // A keyring answered: the password is (or, at the next save, will be) kept there.
    bool KeyringAnswers = false;
    // Why no keyring answered (empty when one did).
    QString KeyringError;
};

// The stored password: the keyring's entry when it holds one; else the
// file's "Password" (a value from before the keyring, moved at the next save).
[[nodiscard]] TStoredPassword ReadFtpPassword(int timeoutMs = kKeyringTimeoutMs);

enum class TPasswordPlace { ppKeyring, ppFile, ppNowhere };

// Saves the settings with the password where it belongs: into the keyring
// when one answers (the file's "Password" is removed; an empty password
// removes the entry), else into the file. ppNowhere when the file could not
// be written.
TPasswordPlace SaveFtpSettings(const TFtpSettings& settings, int timeoutMs = kKeyringTimeoutMs);

}  // namespace kl

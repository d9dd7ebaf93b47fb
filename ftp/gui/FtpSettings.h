// The FTP settings of the current user: one ini file,
// <config folder>/KestLoomz/KestLoomz.ini, section "FTP", values "Server",
// "Login", "Password" and "Folder" (QtCore only, no widgets). The file holds
// the password as plain text, so it is kept readable by its owner only
// (file 0600, folder 0700).
#pragma once

#include <QString>
#include <optional>

namespace kl {

// The key path under the user's settings root. Its ".." is an ordinary name,
// never a step to a parent folder: SettingsFile() does not use it as a path.
[[nodiscard]] QString SettingsKey();
// The absolute path of the settings file, always inside the user's config
// folder ($XDG_CONFIG_HOME, else ~/.config).
[[nodiscard]] QString SettingsFile();

// The stored string, or empty when the file, section or value is missing.
[[nodiscard]] QString ReadSetting(const QString& section, const QString& name);

// The four values the settings window edits.
struct TFtpSettings {
    QString Server;
    QString Login;
    QString Password;
    QString Folder;
};
[[nodiscard]] TFtpSettings ReadFtpSettings();
// Writes the four values into section "FTP" (other values of the file stay)
// and keeps file and folder owner-only. False when the file could not be
// written.
bool WriteFtpSettings(const TFtpSettings& settings);

// How the connection is protected ("Encryption" in section "FTP"). Only
// None is offered so far; anything else is refused at connect rather than
// sent in the clear.
enum class TFtpEncryption { feNone, feUnknown };
[[nodiscard]] TFtpEncryption ReadFtpEncryption();

// "Server" as typed: "host", "host:port", "[v6-address]" or
// "[v6-address]:port" (a bare v6 address without brackets is a host too).
struct TServerAddress {
    QString Host;
    int Port = 21;
};
// Empty when the text names no host or a port outside 1..65535.
[[nodiscard]] std::optional<TServerAddress> ParseServerAddress(const QString& text);

}  // namespace kl

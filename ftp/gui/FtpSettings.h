// The FTP settings of the current user: one ini file,
// <config folder>/KestLoomz/KestLoomz.ini, section "FTP", values "Server",
// "Login", "Password", "Folder" and "Encryption", and section
// "TrustedCertificates" with the fingerprint the user chose to trust for
// each "host:port" (QtCore only, no widgets). The file may hold the password
// as plain text, so it is kept readable by its owner only (file 0600,
// folder 0700).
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

// How the connection is protected ("Encryption" in section "FTP": "None",
// the default, or "Explicit TLS"). A value this program does not know is
// refused at connect rather than sent in the clear.
enum class TFtpEncryption { feNone, feExplicitTls, feUnknown };
[[nodiscard]] TFtpEncryption ReadFtpEncryption();
// The stored text of an encryption ("None", "Explicit TLS").
[[nodiscard]] QString EncryptionName(TFtpEncryption encryption);

// Removes one value; false when the file could not be written.
bool RemoveSetting(const QString& section, const QString& name);

// The values the settings window edits.
struct TFtpSettings {
    QString Server;
    QString Login;
    QString Password;
    QString Folder;
    TFtpEncryption Encryption = TFtpEncryption::feNone;
};
[[nodiscard]] TFtpSettings ReadFtpSettings();
// Writes the values into section "FTP" (other values of the file stay) and
// keeps file and folder owner-only (an unknown encryption is left as
// stored). False when the file could not be written.
bool WriteFtpSettings(const TFtpSettings& settings);

// The key of a server in "TrustedCertificates": "host:port", a v6 address
// in brackets ("[::1]:21").
[[nodiscard]] QString ServerKey(const QString& host, int port);
// The SHA-256 fingerprint ("AB:CD:...") trusted for `serverKey`, or empty.
[[nodiscard]] QString ReadTrustedFingerprint(const QString& serverKey);
// Stores the fingerprint trusted for `serverKey`; an empty one removes it.
// False when the file could not be written.
bool WriteTrustedFingerprint(const QString& serverKey, const QString& sha256);

// "Server" as typed: "host", "host:port", "[v6-address]" or
// "[v6-address]:port" (a bare v6 address without brackets is a host too).
struct TServerAddress {
    QString Host;
    int Port = 21;
};
// Empty when the text names no host or a port outside 1..65535.
[[nodiscard]] std::optional<TServerAddress> ParseServerAddress(const QString& text);

}  // namespace kl

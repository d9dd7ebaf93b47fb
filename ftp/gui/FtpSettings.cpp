/*
 * Reads and writes the current user's ini file. Each read opens the file afresh through QSettings
 * and returns empty when the file is absent. Every write goes through WriteSettingsFile, which
 * creates the folder and the file, sets their modes before and after writing, and reports failure
 * from the sync status. FTP values and trusted fingerprints live in separate groups of the same
 * file, so writing one group leaves the others in place. ParseServerAddress and ServerKey handle
 * "host:port" text and put v6 addresses in brackets, so their colons are never taken for the port
 * separator.
 */
#include "ftp/gui/FtpSettings.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <functional>

namespace kl {

namespace {

const QString kFolderName = QStringLiteral("KestLoomz");
const QString kFileName = QStringLiteral("KestLoomz.ini");
const QString kSection = QStringLiteral("FTP");
const QString kTrusted = QStringLiteral("TrustedCertificates");

// The chmod result is not checked, so only mkpath, creating the blank file and the QSettings
// status decide whether a write counts as done.
void OwnerOnly(const QString& path, mode_t mode) { ::chmod(QFile::encodeName(path).constData(), mode); }

// Runs `write` on the settings file, made owner-only before anything goes
// in (the writer keeps the mode). False when the file could not be written.
bool WriteSettingsFile(const std::function<void(QSettings&)>& write) {
    const QString file = SettingsFile();
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder)) return false;
    OwnerOnly(folder, 0700);
    // Creating an empty file first lets the 0600 mode be set before QSettings puts any value into
    // it.
    if (!QFileInfo::exists(file)) {
        QFile blank(file);
        if (!blank.open(QIODevice::WriteOnly)) return false;
        blank.close();
    }
    OwnerOnly(file, 0600);
    QSettings settings(file, QSettings::IniFormat);
    write(settings);
    settings.sync();
    // Set again after sync, so the mode also holds once the writer has finished with the file.
    OwnerOnly(file, 0600);
    // status() reflects the sync just done; an access or format error makes the whole write count
    // as failed.
    return settings.status() == QSettings::NoError;
}

}  // namespace

QString SettingsKey() { return QStringLiteral("..\\") + kFileName; }

QString SettingsFile() {
    const QString root = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir::cleanPath(root + u'/' + kFolderName + u'/' + kFileName);
}

QString ReadSetting(const QString& section, const QString& name) {
    const QString file = SettingsFile();
    // A missing file, section or key all give an empty string.
    if (!QFileInfo::exists(file)) return {};
    QSettings settings(file, QSettings::IniFormat);
    return settings.value(section + u'/' + name).toString();
}

bool RemoveSetting(const QString& section, const QString& name) {
    // With no file there is nothing to remove, which counts as success without creating the file.
    if (!QFileInfo::exists(SettingsFile())) return true;
    return WriteSettingsFile([&](QSettings& settings) { settings.remove(section + u'/' + name); });
}

// The braces follow the struct's field order: Server, Login, Password, Folder, Encryption. With no
// file, every string is empty and the encryption is feNone.
TFtpSettings ReadFtpSettings() {
    return {ReadSetting(kSection, QStringLiteral("Server")), ReadSetting(kSection, QStringLiteral("Login")),
            ReadSetting(kSection, QStringLiteral("Password")), ReadSetting(kSection, QStringLiteral("Folder")),
            ReadFtpEncryption()};
}

bool WriteFtpSettings(const TFtpSettings& values) {
    return WriteSettingsFile([&](QSettings& settings) {
        settings.beginGroup(kSection);
        settings.setValue(QStringLiteral("Server"), values.Server);
        settings.setValue(QStringLiteral("Login"), values.Login);
        settings.setValue(QStringLiteral("Password"), values.Password);
        settings.setValue(QStringLiteral("Folder"), values.Folder);
        if (values.Encryption != TFtpEncryption::feUnknown)
            settings.setValue(QStringLiteral("Encryption"), EncryptionName(values.Encryption));
        settings.endGroup();
    });
}

TFtpEncryption ReadFtpEncryption() {
    // simplified() trims the text and collapses inner spaces, and the compare ignores case, so "
    // explicit   tls " matches "Explicit TLS". Empty text counts as feNone and any other text as
    // feUnknown.
    const QString value = ReadSetting(kSection, QStringLiteral("Encryption")).simplified();
    if (value.isEmpty() || value.compare(EncryptionName(TFtpEncryption::feNone), Qt::CaseInsensitive) == 0)
        return TFtpEncryption::feNone;
    if (value.compare(EncryptionName(TFtpEncryption::feExplicitTls), Qt::CaseInsensitive) == 0)
        return TFtpEncryption::feExplicitTls;
    return TFtpEncryption::feUnknown;
}

QString EncryptionName(TFtpEncryption encryption) {
    switch (encryption) {
        case TFtpEncryption::feNone:
            return QStringLiteral("None");
        case TFtpEncryption::feExplicitTls:
            return QStringLiteral("Explicit TLS");
        case TFtpEncryption::feUnknown:
            break;
    }
    // feUnknown has no stored name and gives an empty string.
    return {};
}

QString ServerKey(const QString& host, int port) {
    // Example: host "::1" and port 21 give "[::1]:21"; host "srv" and port 990 give "srv:990".
    return (host.contains(u':') ? u'[' + host + u']' : host) + u':' + QString::number(port);
}

QString ReadTrustedFingerprint(const QString& serverKey) { return ReadSetting(kTrusted, serverKey).trimmed(); }

bool WriteTrustedFingerprint(const QString& serverKey, const QString& sha256) {
    return WriteSettingsFile([&](QSettings& settings) {
        settings.beginGroup(kTrusted);
        if (sha256.isEmpty())
            settings.remove(serverKey);
        else
            settings.setValue(serverKey, sha256);
        settings.endGroup();
    });
}

std::optional<TServerAddress> ParseServerAddress(const QString& text) {
    const QString s = text.trimmed();
    TServerAddress address;
    bool hasPort = false;
    QString portText;
    // Bracketed form: the host is the text between '[' and the first ']', and after that only
    // nothing or ":port" is allowed. For example, "[::1]:2121" gives host ::1 and port 2121, while
    // "[::1]x" is refused.
    if (s.startsWith(u'[')) {
        const auto close = s.indexOf(u']');
        if (close < 0) return std::nullopt;
        address.Host = s.mid(1, close - 1);
        const QString rest = s.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(u':')) return std::nullopt;
            hasPort = true;
            portText = rest.mid(1);
        }
    } else if (s.count(u':') == 1) {
        const auto colon = s.indexOf(u':');
        address.Host = s.left(colon);
        hasPort = true;
        portText = s.mid(colon + 1);
    } else {
        address.Host = s;  // a name, a v4 address or a bare v6 address
    }
    // An empty host, as in ":21" or "[]", or a host containing a space is refused.
    if (address.Host.isEmpty() || address.Host.contains(u' ')) return std::nullopt;
    if (hasPort) {
        bool ok = false;
        // toInt fails on empty or non-digit text, so "srv:" and "srv:ftp" are refused. Without a
        // port part, Port keeps its default of 21.
        const int port = portText.toInt(&ok);
        if (!ok || port < 1 || port > 65535) return std::nullopt;
        address.Port = port;
    }
    return address;
}

}  // namespace kl

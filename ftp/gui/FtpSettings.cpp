#include "ftp/gui/FtpSettings.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace kl {

namespace {

const QString kFolderName = QStringLiteral("KestLoomz");
const QString kFileName = QStringLiteral("KestLoomz.ini");
const QString kSection = QStringLiteral("FTP");

void OwnerOnly(const QString& path, mode_t mode) { ::chmod(QFile::encodeName(path).constData(), mode); }

}  // namespace

QString SettingsKey() { return QStringLiteral("..\\") + kFileName; }

QString SettingsFile() {
    const QString root = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir::cleanPath(root + u'/' + kFolderName + u'/' + kFileName);
}

QString ReadSetting(const QString& section, const QString& name) {
    const QString file = SettingsFile();
    if (!QFileInfo::exists(file)) return {};
    QSettings settings(file, QSettings::IniFormat);
    return settings.value(section + u'/' + name).toString();
}

TFtpSettings ReadFtpSettings() {
    return {ReadSetting(kSection, QStringLiteral("Server")), ReadSetting(kSection, QStringLiteral("Login")),
            ReadSetting(kSection, QStringLiteral("Password")), ReadSetting(kSection, QStringLiteral("Folder"))};
}

bool WriteFtpSettings(const TFtpSettings& values) {
    const QString file = SettingsFile();
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder)) return false;
    OwnerOnly(folder, 0700);
    if (!QFileInfo::exists(file)) {
        // Made owner-only before the password goes in; the writer keeps the mode.
        QFile blank(file);
        if (!blank.open(QIODevice::WriteOnly)) return false;
        blank.close();
    }
    OwnerOnly(file, 0600);
    QSettings settings(file, QSettings::IniFormat);
    settings.beginGroup(kSection);
    settings.setValue(QStringLiteral("Server"), values.Server);
    settings.setValue(QStringLiteral("Login"), values.Login);
    settings.setValue(QStringLiteral("Password"), values.Password);
    settings.setValue(QStringLiteral("Folder"), values.Folder);
    settings.endGroup();
    settings.sync();
    OwnerOnly(file, 0600);
    return settings.status() == QSettings::NoError;
}

TFtpEncryption ReadFtpEncryption() {
    const QString value = ReadSetting(kSection, QStringLiteral("Encryption")).trimmed();
    return value.isEmpty() || value.compare(QLatin1String("None"), Qt::CaseInsensitive) == 0
               ? TFtpEncryption::feNone
               : TFtpEncryption::feUnknown;
}

std::optional<TServerAddress> ParseServerAddress(const QString& text) {
    const QString s = text.trimmed();
    TServerAddress address;
    bool hasPort = false;
    QString portText;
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
    if (address.Host.isEmpty() || address.Host.contains(u' ')) return std::nullopt;
    if (hasPort) {
        bool ok = false;
        const int port = portText.toInt(&ok);
        if (!ok || port < 1 || port > 65535) return std::nullopt;
        address.Port = port;
    }
    return address;
}

}  // namespace kl

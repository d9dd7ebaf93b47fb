// Where the FTP password is kept: the owner-only settings file where no
// keyring answers, and a real Secret Service (gnome-keyring-daemon on a
// private D-Bus bus) where one does.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include "ftp/gui/ConfigForm.h"
#include "ftp/gui/FtpPassword.h"
#include "ftp/gui/FtpSettings.h"
#include "testing/TempFolder.h"

namespace kl {
namespace {

class ConfigFolder {
public:
    ConfigFolder() : FOld(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(FFolder.Path().string()));
    }
    ~ConfigFolder() { qputenv("XDG_CONFIG_HOME", FOld); }
    [[nodiscard]] QByteArray FileBytes() const {
        QFile file(SettingsFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    [[nodiscard]] std::string Path() const { return FFolder.Path().string(); }

private:
    test::TTempFolder FFolder;
    QByteArray FOld;
};

unsigned Mode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// The tests' bus address points nowhere (see the test main): no keyring.
TEST(FtpPassword, WithoutAKeyringThePasswordStaysInTheOwnerOnlyFile) {
    ConfigFolder config;
    QElapsedTimer t;
    t.start();
    const TStoredPassword none = ReadFtpPassword();
    EXPECT_FALSE(none.KeyringAnswers);
    EXPECT_FALSE(none.KeyringError.isEmpty());
    EXPECT_TRUE(none.Password.isEmpty());
    EXPECT_EQ(SaveFtpSettings({"host", "anna", "pw 1", "", TFtpEncryption::feNone}), TPasswordPlace::ppFile);
    EXPECT_EQ(ReadSetting("FTP", "Password"), "pw 1");
    EXPECT_EQ(Mode(SettingsFile()), 0600u);
    EXPECT_EQ(ReadFtpPassword().Password, "pw 1");
    const TConfigForm form;
    EXPECT_EQ(form.dbePass()->text(), "pw 1");
    EXPECT_TRUE(form.PasswordNotice()->text().contains("stored unencrypted in " + SettingsFile()))
        << form.PasswordNotice()->text().toStdString();
    EXPECT_LT(t.elapsed(), 5000);  // a missing keyring is found out at once
}

// Runs by FtpPasswordKeyring below, in a process of its own on the private
// bus (a session bus that goes away ends the processes still attached to it).
TEST(FtpPasswordOnBus, ThePasswordGoesInAndOutOfTheKeyring) {
    if (qEnvironmentVariableIsEmpty("KL_KEYRING_INNER"))
        GTEST_SKIP() << "runs inside FtpPasswordKeyring.ARealSecretServiceKeepsThePassword";
    // A plain value from before the keyring is read, then moved at the next save.
    ASSERT_TRUE(WriteFtpSettings({"host", "anna", "old secret", "", TFtpEncryption::feNone}));
    const TStoredPassword before = ReadFtpPassword();
    EXPECT_TRUE(before.KeyringAnswers) << before.KeyringError.toStdString();
    EXPECT_EQ(before.Password, "old secret");
    {
        const TConfigForm form;
        EXPECT_EQ(form.dbePass()->text(), "old secret");
        EXPECT_TRUE(form.PasswordNotice()->text().contains("desktop keyring"))
            << form.PasswordNotice()->text().toStdString();
        EXPECT_TRUE(SaveSettings(form));
    }
    QFile file(SettingsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("Password")) << "the plain value moved into the keyring";
    EXPECT_EQ(ReadFtpPassword().Password, "old secret");

    EXPECT_EQ(SaveFtpSettings({"host", "anna", "n3w s3cret", "", TFtpEncryption::feNone}), TPasswordPlace::ppKeyring);
    EXPECT_EQ(ReadFtpPassword().Password, "n3w s3cret");
    // The Secret Service backend did it: libsecret, which the keyring library loads at run time.
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    EXPECT_TRUE(maps.readAll().contains("libsecret-1.so"));

    // Empty: asked at every connect; the entry goes.
    EXPECT_EQ(SaveFtpSettings({"host", "anna", "", "", TFtpEncryption::feNone}), TPasswordPlace::ppKeyring);
    const TStoredPassword after = ReadFtpPassword();
    EXPECT_TRUE(after.KeyringAnswers);
    EXPECT_TRUE(after.Password.isEmpty());
    ASSERT_EQ(SaveFtpSettings({"host", "anna", "last one", "", TFtpEncryption::feNone}), TPasswordPlace::ppKeyring);
}

// A private session bus with gnome-keyring-daemon's Secret Service on it,
// unlocked with a password fed on its standard input, its keyrings in a
// temporary home. Both daemons end with this object.
class PrivateSecretService {
public:
    PrivateSecretService() {
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty() ||
            QStandardPaths::findExecutable("dbus-send").isEmpty() ||
            QStandardPaths::findExecutable("gnome-keyring-daemon").isEmpty()) {
            FMissing =
                "dbus-daemon, dbus-send or gnome-keyring-daemon is not installed (packages dbus-daemon, dbus-bin, "
                "gnome-keyring)";
            return;
        }
        QProcess bus;
        bus.start(QStringLiteral("dbus-daemon"),
                  {"--session", "--fork", "--print-address=1", "--print-pid=1", "--nopidfile"});
        if (!bus.waitForFinished(10000)) return;
        const QList<QByteArray> lines = bus.readAllStandardOutput().split('\n');
        if (lines.size() < 2) return;
        FAddress = QString::fromUtf8(lines[0].trimmed());
        FBusPid = lines[1].trimmed().toInt();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString home = QString::fromStdString(FHome.Path().string());
        env.insert("HOME", home);
        env.insert("XDG_DATA_HOME", home + "/data");
        env.insert("XDG_RUNTIME_DIR", home);
        env.insert("DBUS_SESSION_BUS_ADDRESS", FAddress);
        FKeyring.setProcessEnvironment(env);
        FKeyring.start(QStringLiteral("gnome-keyring-daemon"), {"--foreground", "--unlock", "--components=secrets"});
        if (!FKeyring.waitForStarted(10000)) return;
        FKeyring.write("keyring password");
        FKeyring.waitForBytesWritten(5000);  // no event loop here to write it
        FKeyring.closeWriteChannel();
        // Up once its service name is on the bus.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000 && FKeyring.state() == QProcess::Running) {
            QProcess ask;
            ask.setProcessEnvironment(env);
            ask.start(QStringLiteral("dbus-send"),
                      {"--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                       "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"});
            ask.waitForFinished(5000);
            const QByteArray answer = ask.readAllStandardOutput() + ask.readAllStandardError();
            FLastAnswer = QString::fromLocal8Bit(answer);
            if (answer.contains("boolean true")) {
                FUp = true;
                return;
            }
            QThread::msleep(50);
        }
    }
    ~PrivateSecretService() {
        if (FKeyring.state() != QProcess::NotRunning) {
            FKeyring.terminate();
            if (!FKeyring.waitForFinished(5000)) FKeyring.kill();
            FKeyring.waitForFinished(5000);
        }
        if (FBusPid > 0) ::kill(FBusPid, SIGTERM);
    }
    [[nodiscard]] const char* Missing() const { return FMissing; }
    [[nodiscard]] bool Up() const { return FUp; }
    [[nodiscard]] const QString& Address() const { return FAddress; }
    [[nodiscard]] QString Log() {
        return QStringLiteral("gnome-keyring-daemon %1 (exit %2): ")
                   .arg(FKeyring.state() == QProcess::Running ? "running" : "ended")
                   .arg(FKeyring.exitCode()) +
               QString::fromLocal8Bit(FKeyring.readAllStandardError() + FKeyring.readAllStandardOutput()) + FLastAnswer;
    }

private:
    test::TTempFolder FHome;
    const char* FMissing = nullptr;
    QString FAddress;
    int FBusPid = 0;
    QProcess FKeyring;
    bool FUp = false;
    QString FLastAnswer;
};

TEST(FtpPasswordKeyring, ARealSecretServiceKeepsThePassword) {
    PrivateSecretService service;
    if (service.Missing()) GTEST_SKIP() << service.Missing();
    ASSERT_TRUE(service.Up()) << "the Secret Service did not start on \"" << service.Address().toStdString()
                              << "\": " << service.Log().toStdString();
    ConfigFolder config;
    QProcess inner;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KL_KEYRING_INNER", "1");
    env.insert("KL_KEYRING_BUS", service.Address());
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(config.Path()));
    inner.setProcessEnvironment(env);
    inner.setProcessChannelMode(QProcess::MergedChannels);
    inner.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=FtpPasswordOnBus.*"});
    ASSERT_TRUE(inner.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(inner.readAll());
    EXPECT_EQ(inner.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(inner.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    // What the file holds afterwards: the settings, never the password.
    const QByteArray bytes = config.FileBytes();
    EXPECT_TRUE(bytes.contains("anna")) << bytes.toStdString();
    EXPECT_FALSE(bytes.contains("Password")) << bytes.toStdString();
    EXPECT_FALSE(bytes.contains("last one")) << bytes.toStdString();
}

}  // namespace
}  // namespace kl

// The FTP settings file and window, in a private config folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <functional>

#include "ftp/gui/ConfigForm.h"
#include "ftp/gui/FtpSettings.h"
#include "testing/TempFolder.h"

namespace kl {
namespace {

// Each test gets XDG_CONFIG_HOME pointed at its own temporary folder, so SettingsFile() resolves
// inside it and the user's real settings are neither read nor written.
class FtpSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The previous value is kept so TearDown can restore it; otherwise later tests in the same
        // process would keep pointing at this fixture's folder.
        FOldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(FConfig.Path().string()));
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", FOldConfig); }
    // Returns only the permission bits: a regular file with mode 0100600 reads 0600. A failed stat
    // is reported as a test failure and leaves st zeroed, so the result is 0.
    static unsigned Mode(const QString& path) {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        return st.st_mode & 0777;
    }
    test::TTempFolder FConfig;
    QByteArray FOldConfig;
};

// Plays the user's part once the settings window is up (the window asks the
// keyring first, which runs the event loop: a timer of 0 would fire too early).
void WhenFormShown(const std::function<void(TConfigForm&)>& play) {
    // The timer lives on the heap because it must outlive this call and tick inside the dialog's
    // modal loop, which ShowConfigDialog only starts after WhenFormShown has returned.
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, play] {
        // The timer polls every 5 ms and does nothing until the active modal widget is a
        // TConfigForm, so an earlier or different dialog is ignored.
        auto* form = qobject_cast<TConfigForm*>(QApplication::activeModalWidget());
        if (!form) return;
        // The timer is stopped before play runs, so the user's part is played only once even if
        // play itself spins the event loop.
        poll->stop();
        // deleteLater only schedules the deletion, so the lambda and its copy of play stay alive
        // for the call below.
        poll->deleteLater();
        play(*form);
    });
    poll->start();
}

TEST_F(FtpSettingsTest, FileLiesInsideTheConfigFolderAndMissingValuesReadEmpty) {
    EXPECT_EQ(SettingsKey(), QStringLiteral("..\\KestLoomz.ini"));
    EXPECT_EQ(SettingsFile(), QString::fromStdString(FConfig / "KestLoomz/KestLoomz.ini"));
    EXPECT_TRUE(ReadSetting("FTP", "Server").isEmpty());
    const TFtpSettings none = ReadFtpSettings();
    EXPECT_TRUE(none.Server.isEmpty() && none.Login.isEmpty() && none.Password.isEmpty() && none.Folder.isEmpty());
    // Reading a missing value must not create the file as a side effect.
    EXPECT_FALSE(QFileInfo::exists(SettingsFile()));  // reading makes nothing
    EXPECT_EQ(ReadFtpEncryption(), TFtpEncryption::feNone);
}

TEST_F(FtpSettingsTest, WindowShowsDefaultsAndAnUnchangedOkStoresThemOwnerOnly) {
    {
        // The form is built without being shown to check the defaults it offers when nothing is
        // stored; the real modal run follows below.
        TConfigForm form;
        EXPECT_EQ(form.windowTitle(), "Configuration");
        EXPECT_EQ(form.dbeLogin()->text(), "user");
        EXPECT_EQ(form.dbePass()->text(), "tinbrake");
        EXPECT_EQ(form.dbePass()->echoMode(), QLineEdit::Password);
        EXPECT_EQ(form.dbeServer()->text(), "host");
        EXPECT_EQ(form.dbeRemoteFolder()->text(), "");
        EXPECT_TRUE(form.PasswordNotice()->text().contains("unencrypted"));
        EXPECT_TRUE(form.PasswordNotice()->text().contains(SettingsFile()));
        // Equal minimum and maximum sizes mean the window cannot be resized.
        EXPECT_EQ(form.minimumSize(), form.maximumSize());  // fixed
        EXPECT_EQ(form.width(), 322);
    }
    // Ok with Enter, through the real modal loop.
    WhenFormShown([](TConfigForm& shown) {
        TConfigForm* form = &shown;
        // The login field has the initial focus, so Return there triggers the dialog's default Ok.
        EXPECT_EQ(form->focusWidget(), form->dbeLogin());
        QTest::keyClick(form->dbeLogin(), Qt::Key_Return);
    });
    // Ok returns true and stores every field, including the defaults shown, because nothing was
    // stored before.
    EXPECT_TRUE(ShowConfigDialog(nullptr));
    EXPECT_EQ(ReadSetting("FTP", "Server"), "host");
    EXPECT_EQ(ReadSetting("FTP", "Login"), "user");
    EXPECT_EQ(ReadSetting("FTP", "Password"), "tinbrake");
    EXPECT_EQ(ReadSetting("FTP", "Folder"), "");
    // The file is 0600 and its folder 0700, so only the owner can read the plain password kept
    // there.
    EXPECT_EQ(Mode(SettingsFile()), 0600u);
    EXPECT_EQ(Mode(QFileInfo(SettingsFile()).absolutePath()), 0700u);
    // Nothing was written next to the config folder (".." is a name, not a step up).
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(FConfig / "KestLoomz.ini")));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString((FConfig.Path().parent_path() / "KestLoomz.ini").string())));
}

TEST_F(FtpSettingsTest, EscapeKeepsTheStoredValuesAndOkSavesWhatWasTyped) {
    ASSERT_TRUE(WriteFtpSettings({"ftp.example.org:2121", "anna", "", "www/"}));
    WhenFormShown([](TConfigForm& shown) {
        TConfigForm* form = &shown;
        EXPECT_EQ(form->dbeServer()->text(), "ftp.example.org:2121");
        EXPECT_EQ(form->dbePass()->text(), "tinbrake");  // the default shown for a missing value
        form->dbeServer()->setText("other.example.org");
        // Escape rejects the dialog: the server typed above is dropped, ShowConfigDialog returns
        // false and the stored server stays.
        QTest::keyClick(form, Qt::Key_Escape);
    });
    EXPECT_FALSE(ShowConfigDialog(nullptr));
    EXPECT_EQ(ReadSetting("FTP", "Server"), "ftp.example.org:2121");

    WhenFormShown([](TConfigForm& shown) {
        TConfigForm* form = &shown;
        // The password is cleared and saved as an empty value, while Folder, which was never
        // touched, keeps its stored "www/".
        form->dbePass()->clear();
        form->dbeServer()->setText("[::1]:2121");
        QTest::mouseClick(form->OkButton(), Qt::LeftButton);
    });
    EXPECT_TRUE(ShowConfigDialog(nullptr));
    EXPECT_EQ(ReadSetting("FTP", "Server"), "[::1]:2121");
    EXPECT_EQ(ReadSetting("FTP", "Password"), "");
    EXPECT_EQ(ReadSetting("FTP", "Folder"), "www/");
    EXPECT_EQ(Mode(SettingsFile()), 0600u);
}

TEST_F(FtpSettingsTest, EncryptionAndTrustedCertificates) {
    // The table maps each stored text to what ReadFtpEncryption returns: case and surrounding or
    // doubled spaces do not matter, and text it does not know reads as feUnknown, not as feNone.
    const struct {
        const char* Stored;
        TFtpEncryption Read;
    } kValues[] = {
        {"None", TFtpEncryption::feNone},
        {"none", TFtpEncryption::feNone},
        {"Explicit TLS", TFtpEncryption::feExplicitTls},
        {" explicit  tls ", TFtpEncryption::feExplicitTls},
        {"Implicit SSL", TFtpEncryption::feUnknown},  // refused at connect, never sent in the clear
    };
    for (const auto& v : kValues) {
        // The temporary QSettings is destroyed at the end of the statement, which writes the value
        // out before ReadFtpEncryption reads the file.
        QSettings(SettingsFile(), QSettings::IniFormat).setValue("FTP/Encryption", v.Stored);
        EXPECT_EQ(ReadFtpEncryption(), v.Read) << v.Stored;
    }
    // The IPv6 host is bracketed so the port colon stays unambiguous: "::1" with 990 gives
    // "[::1]:990".
    EXPECT_EQ(ServerKey("::1", 990), "[::1]:990");
    const QString fp = QStringLiteral("AB:CD:EF");
    ASSERT_TRUE(WriteFtpSettings({"ftp.example.org:2121", "anna", "", "", TFtpEncryption::feNone}));
    ASSERT_TRUE(WriteTrustedFingerprint(ServerKey("ftp.example.org", 2121), fp));
    EXPECT_EQ(ReadTrustedFingerprint("ftp.example.org:2121"), fp);
    // Fingerprints are keyed by host and port, so the same host on port 21 finds nothing.
    EXPECT_TRUE(ReadTrustedFingerprint("ftp.example.org:21").isEmpty());  // per port

    // The window: the trusted certificate of the server typed, and Forget.
    const auto run = [](const std::function<void(TConfigForm&)>& play) {
        WhenFormShown(play);
        return ShowConfigDialog(nullptr);
    };
    // run installs the player and then opens the dialog, returning true for Ok and false for
    // Cancel.
    EXPECT_FALSE(run([&](TConfigForm& form) {
        EXPECT_EQ(form.cbxEncryption()->currentText(), "None");
        EXPECT_TRUE(form.ForgetCertificateButton()->isVisibleTo(&form));
        EXPECT_TRUE(form.findChild<QLabel*>("TrustedCertificate")->text().contains(fp));
        // The trusted-certificate row follows the server as it is typed: with no port, 21 is
        // assumed, that key has no fingerprint, and the Forget button hides.
        form.dbeServer()->setText("ftp.example.org");  // port 21: nothing trusted
        EXPECT_FALSE(form.ForgetCertificateButton()->isVisibleTo(&form));
        form.dbeServer()->setText("ftp.example.org:2121");
        form.ForgetCertificateButton()->click();
        EXPECT_FALSE(form.ForgetCertificateButton()->isVisibleTo(&form));
        form.CancelButton()->click();
    }));
    EXPECT_EQ(ReadTrustedFingerprint("ftp.example.org:2121"), fp);  // Cancel forgets nothing
    EXPECT_TRUE(run([&](TConfigForm& form) {
        form.ForgetCertificateButton()->click();
        form.cbxEncryption()->setCurrentIndex(1);
        EXPECT_EQ(form.cbxEncryption()->currentText(), "Explicit TLS (AUTH TLS)");
        form.OkButton()->click();
    }));
    EXPECT_TRUE(ReadTrustedFingerprint("ftp.example.org:2121").isEmpty());
    EXPECT_EQ(ReadSetting("FTP", "Encryption"), "Explicit TLS");
    // The login, untouched in the window, keeps its stored "anna".
    EXPECT_EQ(ReadSetting("FTP", "Login"), "anna");
}

// Per the table: spaces are trimmed and the port defaults to 21. An IPv6 host may be bracketed or
// bare (bare "::1" keeps port 21). An empty host or port, a non-digit port, 0, 65536, an unclosed
// bracket, or text after "]" other than ":port" is refused.
TEST(ServerAddress, HostPortAndBracketedV6) {
    const struct {
        const char* Text;
        const char* Host;  // null: refused
        int Port;
    } kCases[] = {
        {"ftp.example.org", "ftp.example.org", 21},
        {" 127.0.0.1:2121 ", "127.0.0.1", 2121},
        {"[::1]:990", "::1", 990},
        {"[fe80::1]", "fe80::1", 21},
        {"::1", "::1", 21},
        {"host:", nullptr, 0},
        {"host:0", nullptr, 0},
        {"host:65536", nullptr, 0},
        {"host:ftp", nullptr, 0},
        {"[::1", nullptr, 0},
        {"[::1]x", nullptr, 0},
        {"", nullptr, 0},
        {":21", nullptr, 0},
    };
    for (const auto& c : kCases) {
        const auto a = ParseServerAddress(QString::fromLatin1(c.Text));
        // A null Host in the table marks a refused text, so only the absence of a result is
        // checked.
        if (!c.Host) {
            EXPECT_FALSE(a.has_value()) << c.Text;
            continue;
        }
        // ASSERT rather than EXPECT, so a missing result never reaches the dereferences below.
        ASSERT_TRUE(a.has_value()) << c.Text;
        EXPECT_EQ(a->Host, QString::fromLatin1(c.Host)) << c.Text;
        EXPECT_EQ(a->Port, c.Port) << c.Text;
    }
}

}  // namespace
}  // namespace kl

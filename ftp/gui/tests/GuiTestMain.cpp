// The FTP widgets' tests: one QApplication, offscreen, with a fixed locale
// so sizes and dates read the same everywhere, and never the user's own
// keyring (the session bus is the one a test names, else none).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("DBUS_SESSION_BUS_ADDRESS", qEnvironmentVariableIsEmpty("KL_KEYRING_BUS")
                                            ? QByteArray("unix:path=/nonexistent/kestloomz-tests-bus")
                                            : qgetenv("KL_KEYRING_BUS"));
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

/*
 * Turns the panel's arguments into the client's Host, Port and Username. Only one positional host
 * and an optional "--user NAME" pair are accepted. The host text may carry a port after a single
 * colon, or after "]:" in a bracketed v6 address. A bare v6 address keeps port 21.
 */
#include "ftp/gui/PanelCommandLine.h"

#include "ftp/client/FtpClient.h"

namespace kl {

bool ParsePanelCommandLine(const QStringList& arguments, TFtpClient& client, std::string& error) {
    QString host, user = QStringLiteral("anonymous");
    // Starts at 1 to skip the program name. A "--user" with no value after it, a second host, or
    // any other dash option falls to the error branch.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QStringLiteral("--user") && i + 1 < arguments.size()) {
            user = arguments[++i];
        } else if (!a.startsWith(u'-') && host.isEmpty()) {
            host = a;
        } else {
            error = "unexpected argument: " + a.toStdString();
            return false;
        }
    }
    if (host.isEmpty()) {
        error = "no host given";
        return false;
    }
    int port = 21;
    // "host:port", "[v6::addr]:port" or a bare IPv6 address
    const qsizetype colon = host.lastIndexOf(u':');
    // colon > 0 rules out a leading colon. For example, "srv:2121" gives host srv and port 2121,
    // while "::1" has two colons and keeps port 21.
    if (colon > 0 && host.count(u':') == 1) {
        bool ok = false;
        port = host.mid(colon + 1).toInt(&ok);
        if (!ok || port < 1 || port > 65535) {
            error = "bad port: " + host.mid(colon + 1).toStdString();
            return false;
        }
        host.truncate(colon);
    } else if (host.startsWith(u'[') && host.contains(QStringLiteral("]:"))) {
        const qsizetype end = host.indexOf(QStringLiteral("]:"));
        bool ok = false;
        port = host.mid(end + 2).toInt(&ok);
        if (!ok || port < 1 || port > 65535) {
            error = "bad port: " + host.mid(end + 2).toStdString();
            return false;
        }
        // "[::1]:21" gives host ::1. A bracketed address without ":port" does not match this
        // branch and keeps its brackets.
        host = host.mid(1, end - 1);
    }
    // FTP commands end at CR LF, so either character in the host or the user is refused. An empty
    // value given through --user is refused too.
    if (host.contains(u'\r') || host.contains(u'\n') || user.contains(u'\r') || user.contains(u'\n') ||
        user.isEmpty()) {
        error = "bad host or user name";
        return false;
    }
    client.Host = host.toStdString();
    client.Port = port;
    client.Username = user.toStdString();
    return true;
}

}  // namespace kl

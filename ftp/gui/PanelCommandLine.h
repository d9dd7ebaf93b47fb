// The command line of loomz-ftp-panel: HOST[:PORT] [--user U].
#pragma once

#include <QStringList>
#include <string>

namespace kl {

class TFtpClient;

// Sets the client's host, port and user ("anonymous" without --user);
// false with `error` set for anything else.
bool ParsePanelCommandLine(const QStringList& arguments, TFtpClient& client, std::string& error);

}  // namespace kl

/*
 * Finds the password, and sometimes the user name, for the connection. ResolveCredentials tries
 * its sources in order and stops at the first one that gives a result. PrivateNetrc reads the
 * .netrc, NetrcTokens splits it, and NetrcLookup picks an entry from the tokens. PromptHidden
 * turns off terminal echo and installs signal handlers that put the saved settings back if the
 * program is killed while the prompt is up. It shares gSavedTerminal and gTerminalChanged with
 * those handlers.
 */
#include "ftp/tools/LoomzFtpPassword.h"

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "common/StringList.h"

namespace kl::loomzftp {
namespace {

// The .netrc text as tokens; macdef bodies and comments left out.
std::vector<std::string> NetrcTokens(const std::string& text) {
    // Walks the text once with index i. Every branch advances i, so the loop ends even on an
    // unterminated quote.
    std::vector<std::string> tokens;
    std::size_t i = 0;
    const auto blank = [&](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (i < text.size()) {
        if (blank(text[i])) {
            ++i;
            continue;
        }
        // '#' starts a comment only where a token would start. Inside a token, as in pa#ss, it
        // stays part of the token.
        if (text[i] == '#') {
            while (i < text.size() && text[i] != '\n') ++i;
            continue;
        }
        std::string token;
        if (text[i] == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                // A backslash makes the next character literal, so "a\"b" yields a"b. A backslash
                // that is the last character of the text is kept as itself.
                if (text[i] == '\\' && i + 1 < text.size()) ++i;
                token += text[i];
            }
            // When the text ends inside quotes, this steps i past the end, and the outer loop
            // stops.
            ++i;  // the closing quote
        } else {
            for (; i < text.size() && !blank(text[i]); ++i) {
                if (text[i] == '\\' && i + 1 < text.size()) ++i;
                token += text[i];
            }
        }
        // For macdef, skips the rest of its line (the macro name). It then skips whole lines until
        // one is empty. Each round starts on a '\n', steps over it and finds the next one.
        if (token == "macdef") {  // macdef NAME, then lines up to an empty one
            while (i < text.size() && text[i] != '\n') ++i;
            while (i < text.size()) {
                ++i;  // past the line end
                std::size_t end = text.find('\n', i);
                if (end == std::string::npos) end = text.size();
                // A line with only '\r' also counts as empty, so CRLF files end macro bodies as
                // well.
                const bool empty = end == i || (end == i + 1 && text[i] == '\r');
                i = end;
                if (empty) break;
            }
            continue;
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

// The terminal's settings while the prompt hides the typing, put back by a
// signal that ends the program meanwhile.
termios gSavedTerminal;
// Set only when tcsetattr actually changed the terminal, so the handler restores settings only
// after they were saved. It is volatile sig_atomic_t because a signal handler reads it.
volatile std::sig_atomic_t gTerminalChanged = 0;

// Restores the terminal, then puts back the default action and raises the signal again. The
// program therefore ends the way that signal normally ends it.
extern "C" void RestoreTerminalAndDie(int sig) {
    if (gTerminalChanged) ::tcsetattr(0, TCSAFLUSH, &gSavedTerminal);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Reads one line from the terminal on standard input without showing it.
std::string PromptHidden(const std::string& prompt, std::ostream& err) {
    // Flushed so the prompt appears before the read blocks.
    err << prompt << std::flush;
    termios t{};
    // When standard input is not a terminal, tcgetattr fails. The line is then read without
    // touching echo or the signal handlers.
    const bool canHide = ::tcgetattr(0, &t) == 0;
    using Handler = void (*)(int);
    Handler oldInt = SIG_DFL, oldTerm = SIG_DFL, oldHup = SIG_DFL;
    if (canHide) {
        gSavedTerminal = t;
        // The handlers are installed before echo is turned off, so an interrupt after the change
        // restores the terminal. The old handlers are kept so they can be put back afterwards.
        oldInt = std::signal(SIGINT, RestoreTerminalAndDie);
        oldTerm = std::signal(SIGTERM, RestoreTerminalAndDie);
        oldHup = std::signal(SIGHUP, RestoreTerminalAndDie);
        // Clearing ECHO hides the typing. ECHONL still echoes the Enter, so later output starts on
        // a new line.
        t.c_lflag &= ~tcflag_t(ECHO);
        t.c_lflag |= ECHONL;
        gTerminalChanged = ::tcsetattr(0, TCSAFLUSH, &t) == 0;
    }
    std::string line;
    char c;
    while (::read(0, &c, 1) == 1 && c != '\n') line += c;
    // Drops the '\r' of a CR-LF line end.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (canHide) {
        if (gTerminalChanged) ::tcsetattr(0, TCSAFLUSH, &gSavedTerminal);
        gTerminalChanged = 0;
        std::signal(SIGINT, oldInt);
        std::signal(SIGTERM, oldTerm);
        std::signal(SIGHUP, oldHup);
    }
    return line;
}

// The text of $HOME/.netrc when it may be used; empty (with a warning
// where it exists but is not private) otherwise.
std::string PrivateNetrc(std::ostream& err) {
    const char* home = std::getenv("HOME");
    if (!home || !*home) return {};
    const std::string path = std::string(home) + "/.netrc";
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    // Accepted only when the file is owned by the running user and has no group or other
    // permission bits. For example, 0600 and 0400 pass, while 0644 fails because 0644 & 077 is
    // 044. A missing file is skipped above without a warning.
    if (st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
        err << "loomz-ftp: warning: " << path
            << " is ignored: it must belong to you and no one else may read or write it (chmod 600)\n";
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

bool NetrcLookup(const std::string& text, const std::string& host, const std::string& login, std::string& foundLogin,
                 std::string& foundPassword) {
    // An entry is judged only when the next "machine" or "default" token, or the end, is reached,
    // because only then have all its login and password tokens been read.
    const auto tokens = NetrcTokens(text);
    // Two passes: the host's own entries, then "default".
    for (const bool wantDefault : {false, true}) {
        bool inEntry = false;
        std::string entryLogin, entryPassword;
        bool hasLogin = false;
        // An entry fits when it was opened in this pass and either no login was asked for or it
        // names that same login. An entry without a login fits only when no login was asked for.
        const auto fits = [&] { return inEntry && (login.empty() || (hasLogin && entryLogin == login)); };
        // i runs up to tokens.size() inclusive. That extra round is the end marker that closes the
        // last entry.
        for (std::size_t i = 0; i <= tokens.size(); ++i) {
            const bool end = i == tokens.size();
            const std::string& t = end ? std::string() : tokens[i];
            if (end || t == "machine" || t == "default") {
                if (fits()) {
                    foundLogin = entryLogin;
                    foundPassword = entryPassword;
                    return true;
                }
                if (end) break;
                const bool isDefault = t == "default";
                // "machine" takes the following token as its name. "default" has no name. A
                // "machine" at the very end gets an empty name.
                const std::string name = !isDefault && i + 1 < tokens.size() ? tokens[++i] : std::string();
                // The first pass opens only machine entries for `host`, and the second opens only
                // default entries. A matching machine entry therefore wins over default wherever
                // default stands in the file.
                inEntry = wantDefault ? isDefault : (!isDefault && SameTextAscii(name, host));
                entryLogin.clear();
                entryPassword.clear();
                hasLogin = false;
            } else if ((t == "login" || t == "password" || t == "account") && i + 1 < tokens.size()) {
                const std::string& value = tokens[++i];
                if (t == "login") {
                    entryLogin = value;
                    hasLogin = true;
                } else if (t == "password") {
                    entryPassword = value;
                }
            }
        }
    }
    return false;
}

void ResolveCredentials(Options& o, std::ostream& err, bool mayPrompt) {
    // Ends the search. The password is kept as given and o.User is left untouched.
    if (o.PasswordOnCommandLine) {
        err << "loomz-ftp: warning: a password on the command line can be read by other users of this machine; "
               "LOOMZ_FTP_PASSWORD, ~/.netrc or the prompt keep it out of sight\n";
        return;
    }
    // An empty variable counts as unset.
    if (const char* p = std::getenv("LOOMZ_FTP_PASSWORD"); p && *p) {
        o.Password = p;
        return;
    }
    if (const std::string netrc = PrivateNetrc(err); !netrc.empty()) {
        std::string login, password;
        // When o.User is given, only entries for that login fit. When it is not, the entry's login
        // becomes the user, and that can be empty when the entry has no login.
        if (NetrcLookup(netrc, o.Host, o.User, login, password)) {
            if (o.User.empty()) o.User = login;
            o.Password = password;
            return;
        }
    }
    // No prompt for an anonymous or unnamed user, or without a terminal on standard input. The
    // password then stays as it was.
    if (mayPrompt && !o.User.empty() && o.User != "anonymous" && ::isatty(0))
        o.Password = PromptHidden("Password for " + o.User + "@" + o.Host + ": ", err);
}

}  // namespace kl::loomzftp

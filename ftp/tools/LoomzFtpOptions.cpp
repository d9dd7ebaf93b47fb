/*
 * Turns loomz-ftp's argument list into an Options record. ParseArgs makes one pass over the
 * arguments. It sets flags and reads option values as it meets them, and it keeps every other
 * argument as positional. Only after that pass does it check the command and how many arguments it
 * got. ParseHostPort splits the HOST[:PORT] argument and sets the port only when the text names
 * one, so Options' default port 21 stays otherwise.
 */
#include "ftp/tools/LoomzFtpOptions.h"

#include "ftp/client/FtpClient.h"

namespace kl::loomzftp {

// Shows only the "--verify=MODE" spelling, but ParseArgs also takes the mode as the next argument.
const char* const kUsage =
    "usage: loomz-ftp [options] put HOST[:PORT] REMOTE_DIR LOCAL_PATH...\n"
    "       loomz-ftp [options] get HOST[:PORT] REMOTE_DIR TARGET_DIR NAME...\n"
    "       loomz-ftp [options] ls  HOST[:PORT] REMOTE_DIR\n"
    "       loomz-ftp [options] rm  HOST[:PORT] REMOTE_DIR NAME...\n"
    "       loomz-ftp [options] mirror LOCAL_DIR HOST[:PORT] REMOTE_DIR\n"
    "options: --active            active data connections (default: passive)\n"
    "         --tls               FTPS: encrypt the connection (AUTH TLS) and the transfers;\n"
    "                             the certificate must be trusted by the system for HOST\n"
    "         --fingerprint FP    FTPS with the one certificate whose SHA-256 fingerprint is FP\n"
    "                             (as the error for an untrusted certificate shows it)\n"
    "         --user U            account (default: the one in ~/.netrc for HOST, or anonymous)\n"
    "         --password P        password; other users of this machine can read it: rather\n"
    "                             LOOMZ_FTP_PASSWORD, ~/.netrc or the prompt on a terminal\n"
    "         --timeout SECONDS   longest wait for the server (default 60)\n"
    "         --no-hidden         put: leave files and folders whose names start with \".\"\n"
    "                             at home (default: they go, .well-known/ and .htaccess too)\n"
    "         --no-temp           upload straight to the target name (default: to a temporary\n"
    "                             name, renamed over the target once complete)\n"
    "         --verify=MODE       checksum check after each transfer: auto (when the server\n"
    "                             can run one; default), off, or require (a transfer that\n"
    "                             cannot be checked fails)\n"
    "         --update            get: fetch an existing local file again when the remote one\n"
    "                             differs in size or time (default: existing files are kept)\n"
    "         --delete            mirror: remove remote files and folders gone locally\n"
    "         --dry-run           mirror: say what would be done, change nothing\n"
    "         --parallel N        mirror: transfers on N connections (1..8, default 4)\n"
    "         --verbose           log debug lines too\n"
    "         --help              this text\n"
    "Options may stand before or after the arguments; \"--\" ends them.\n";

// Works on a copy `h` and a separate port text `p`. `port` changes only when `p` ends up
// non-empty, so "host" and "host:" both keep the caller's port.
bool ParseHostPort(const std::string& text, std::string& host, int& port) {
    std::string h = text, p;
    // Bracketed form: the address is whatever lies between '[' and the first ']', and anything
    // after ']' must start with ':'. Example: for "[::1]:2121", close is 4, p is "2121" and h is
    // "::1".
    if (!h.empty() && h[0] == '[') {  // [::1]:2121
        const auto close = h.find(']');
        if (close == std::string::npos) return false;
        if (close + 1 < h.size()) {
            if (h[close + 1] != ':') return false;
            // "[::1]:" leaves p empty, so it is accepted and the port is kept.
            p = h.substr(close + 2);
        }
        h = h.substr(1, close - 1);
    } else if (const auto colon = h.rfind(':'); colon != std::string::npos && h.find(':') == colon) {
        p = h.substr(colon + 1);
        h = h.substr(0, colon);
    }
    // Rejects "", ":21" and "[]", since each leaves an empty host.
    if (h.empty()) return false;
    host = h;
    if (!p.empty()) {
        // Allowing at most five digits keeps std::stoi from overflowing. The range check then
        // refuses 0 and 65536 through 99999.
        if (p.size() > 5 || p.find_first_not_of("0123456789") != std::string::npos) return false;
        port = std::stoi(p);
        if (port < 1 || port > 65535) return false;
    }
    return true;
}

// Anything not starting with "--", and everything after a bare "--", is positional. That is why
// options may stand before, between or after the arguments. Later flags and values override
// earlier ones.
bool ParseArgs(const std::vector<std::string>& args, Options& o, std::string& error) {
    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (optionsEnded || a.rfind("--", 0) != 0) {
            positional.push_back(a);
            continue;
        }
        // Takes the next argument as the value whatever it looks like, even one starting with
        // "--", and moves i past it. When no argument is left, it fails with an error naming the
        // option.
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            into = args[++i];
            return true;
        };
        if (a == "--")
            optionsEnded = true;
        else if (a == "--active")
            o.Active = true;
        else if (a == "--verbose")
            o.Verbose = true;
        else if (a == "--update")
            o.Update = true;
        else if (a == "--delete")
            o.Delete = true;
        else if (a == "--dry-run")
            o.DryRun = true;
        else if (a == "--parallel") {
            std::string n;
            if (!value(n)) return false;
            // Accepts exactly one digit from 1 to 8, so "08" and "10" are refused. n[0] - '0'
            // turns that character into its number.
            if (n.size() != 1 || n[0] < '1' || n[0] > '8') {
                error = "--parallel takes a number from 1 to 8";
                return false;
            }
            o.Parallel = n[0] - '0';
        } else if (a == "--no-hidden")
            o.NoHidden = true;
        else if (a == "--no-temp")
            o.NoTemp = true;
        else if (a.rfind("--verify", 0) == 0 && (a.size() == 8 || a[8] == '=')) {
            if (a.size() > 8)
                o.Verify = a.substr(9);
            else if (!value(o.Verify))
                return false;
            if (o.Verify != "auto" && o.Verify != "off" && o.Verify != "require") {
                error = "--verify takes auto, off or require";
                return false;
            }
        } else if (a == "--user") {
            if (!value(o.User)) return false;
        } else if (a == "--password") {
            if (!value(o.Password)) return false;
            // ResolveCredentials reads this to warn and to keep this password without looking
            // anywhere else.
            o.PasswordOnCommandLine = true;
        } else if (a == "--help") {
            // Returns at once, before the argument checks below, so "--help" alone succeeds and
            // nothing after it is read.
            o.Help = true;
            return true;
        } else if (a == "--tls") {
            o.Tls = true;
        } else if (a == "--fingerprint") {
            std::string fp;
            if (!value(fp)) return false;
            o.Fingerprint = NormalizeFingerprint(fp);
            // An empty result from NormalizeFingerprint is taken as a refusal of the given text.
            if (o.Fingerprint.empty()) {
                error = "--fingerprint takes a SHA-256 fingerprint: 32 bytes in hex, with or without colons";
                return false;
            }
            // A pinned fingerprint is checked over TLS, so --fingerprint turns --tls on as well.
            o.Tls = true;
        } else if (a == "--timeout") {
            std::string t;
            if (!value(t)) return false;
            // Digits only, at most six of them, and zero refused. The largest value, 999999, still
            // fits an int after Session multiplies it by 1000 (999999000).
            if (t.empty() || t.size() > 6 || t.find_first_not_of("0123456789") != std::string::npos ||
                std::stoi(t) < 1) {
                error = "--timeout needs a number of seconds";
                return false;
            }
            o.TimeoutSeconds = std::stoi(t);
        } else {
            error = "unknown option " + a;
            return false;
        }
    }
    // Every command needs at least the command word, HOST and REMOTE_DIR. This check runs before
    // the command word itself is validated.
    if (positional.size() < 3) {
        error = "missing arguments";
        return false;
    }
    o.Command = positional[0];
    // mirror has LOCAL_DIR before HOST. Removing it lets the shared code below find HOST at [1]
    // and REMOTE_DIR at [2] for every command. Example: "mirror site h:21 /www" becomes "mirror
    // h:21 /www".
    if (o.Command == "mirror") {  // mirror LOCAL_DIR HOST[:PORT] REMOTE_DIR
        if (positional.size() != 4) {
            error = "wrong number of arguments for mirror";
            return false;
        }
        o.LocalDir = positional[1];
        positional.erase(positional.begin() + 1);
    }
    if (!ParseHostPort(positional[1], o.Host, o.Port)) {
        error = "bad HOST[:PORT] \"" + positional[1] + "\"";
        return false;
    }
    o.RemoteDir = positional[2];
    // Everything after REMOTE_DIR: the local paths for put, TARGET_DIR and then names for get,
    // names for rm. The exact count above leaves it empty for mirror.
    o.Rest.assign(positional.begin() + 3, positional.end());
    if (o.Command == "mirror") return true;
    // Minimum sizes of Rest: put and rm need 1, get needs 2 (TARGET_DIR and one name), and ls
    // needs 0. The value is computed before the command check but used only after it.
    const std::size_t need = o.Command == "put" || o.Command == "rm" ? 1 : o.Command == "get" ? 2 : 0;
    if (o.Command != "put" && o.Command != "get" && o.Command != "ls" && o.Command != "rm") {
        error = "unknown command \"" + o.Command + "\"";
        return false;
    }
    if (o.Rest.size() < need || (o.Command == "ls" && !o.Rest.empty())) {
        error = "wrong number of arguments for " + o.Command;
        return false;
    }
    return true;
}

}  // namespace kl::loomzftp

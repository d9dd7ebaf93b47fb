// loomz-ftp mirror: makes a remote folder hold a local folder's contents,
// sending only the files whose size or time differ.
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "common/Cp1252.h"
#include "ftp/NativeNames.h"
#include "ftp/tools/LoomzFtpSession.h"

namespace kl::loomzftp {
namespace {

namespace fs = std::filesystem;

struct RemoteEntry {
    bool Dir = false;
    int64_t Size = -1;
    int64_t Modified = -1;  // Unix seconds (UTC), -1 when unknown
};
// By path relative to the mirrored folder ("a/b.html"), bytes as they are.
using RemoteTree = std::map<std::string, RemoteEntry>;

struct LocalFile {
    std::string Rel;
    fs::path Path;
    int64_t Size = 0;
    int64_t Modified = 0;  // Unix seconds
};

int64_t UnixSeconds(double days) { return days > 0 ? std::llround((days - 25569.0) * 86400.0) : -1; }

int64_t LocalModified(const fs::path& p) {
    std::error_code ec;
    const auto t = fs::last_write_time(p, ec);
    if (ec) return 0;
    return std::chrono::floor<std::chrono::seconds>(std::chrono::file_clock::to_sys(t)).time_since_epoch().count();
}

std::string Join(const std::string& dir, const std::string& name) { return dir.empty() ? name : dir + "/" + name; }

}  // namespace

int Session::Mirror() {
    const bool dry = FOptions.DryRun;
    const auto say = [&](const std::string& line) { FLogger.Info(FromNativeName(line)); };
    const auto fail = [&](const std::string& line) {
        FLogger.Error(FromNativeName(line));
        ++FMirrorStats.Failed;
    };

    // The local side first: nothing on the server changes for a wrong folder.
    const fs::path localRoot = FOptions.LocalDir;
    std::error_code ec;
    if (!fs::is_directory(localRoot, ec)) {
        fail("No such local folder: " + FOptions.LocalDir);
        return 1;
    }
    std::vector<std::string> localDirs;
    std::vector<LocalFile> localFiles;
    std::set<fs::path> walked{fs::canonical(localRoot, ec)};
    std::vector<std::string> pending{""};
    while (!pending.empty()) {
        const std::string rel = pending.back();
        pending.pop_back();
        fs::directory_iterator it(localRoot / rel, ec);
        if (ec) {
            fail("Cannot read the local folder \"" + (localRoot / rel).string() + "\": " + ec.message());
            continue;
        }
        for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            const std::string r = Join(rel, name);
            std::error_code e2;
            if (FOptions.NoHidden && name[0] == '.') {
                say("Skipping hidden \"" + r + "\"");
                ++FMirrorStats.Skipped;
            } else if (it->is_directory(e2)) {
                if (!walked.insert(fs::canonical(it->path(), e2)).second || e2) {
                    say("Skipping \"" + r + "\" (a link back into the tree)");
                    ++FMirrorStats.Skipped;
                    continue;
                }
                localDirs.push_back(r);
                pending.push_back(r);
            } else if (it->is_regular_file(e2)) {
                localFiles.push_back(
                    {r, it->path(), static_cast<int64_t>(it->file_size(e2)), LocalModified(it->path())});
            } else {
                say("Skipping \"" + r + "\" (not a regular file)");
                ++FMirrorStats.Skipped;
            }
        }
    }
    std::sort(localDirs.begin(), localDirs.end());  // a folder before the folders inside it

    // The remote folder, made when missing.
    RemoteTree remote;
    bool remoteExists = FClient.Connected();
    try {
        FClient.ChangeDir(FOptions.RemoteDir);
    } catch (const EFtpReplyError&) {
        remoteExists = false;
    } catch (const std::exception& e) {
        fail(std::string("Cannot change to the remote folder: ") + e.what());
        return 1;
    }
    if (!remoteExists) {
        if (dry) {
            say("Would create folder " + FOptions.RemoteDir);
        } else {
            std::string prefix;
            std::size_t i = 0;
            const std::string& d = FOptions.RemoteDir;
            while (i <= d.size()) {
                auto slash = d.find('/', i);
                if (slash == std::string::npos) slash = d.size();
                prefix = d.substr(0, slash);
                if (!prefix.empty() && !FConn->EnsureDir(FromNativeName(prefix))) {
                    fail("Cannot create the remote folder " + prefix);
                    return 1;
                }
                i = slash + 1;
            }
            if (!FConn->ChangeDir(FromNativeName(d))) {
                fail("Cannot change to the remote folder " + d);
                return 1;
            }
        }
    }
    const bool mlsd = FClient.SupportsFeature("MLST");
    const bool mfmt = FClient.SupportsFeature("MFMT");
    if (remoteExists) {
        std::vector<std::string> queue{""};
        for (std::size_t q = 0; q < queue.size(); ++q) {
            try {
                FClient.List(queue[q]);
            } catch (const std::exception& e) {
                fail("Cannot list the remote folder \"" + queue[q] + "\": " + e.what());
                if (!FClient.Connected()) return 1;
                remote[queue[q]].Dir = true;  // there, but not to be touched
                continue;
            }
            const std::vector<TFtpListEntry> entries = FClient.ListResult();
            for (const auto& e : entries) {
                if (e.FileName.empty() || e.FileName == "." || e.FileName == ".." ||
                    e.FileName.find('/') != std::string::npos)
                    continue;
                const std::string r = Join(queue[q], e.FileName);
                if (e.ItemType == TFtpItemKind::ditDirectory) {
                    remote[r].Dir = true;
                    queue.push_back(r);
                } else if (e.ItemType == TFtpItemKind::ditFile) {
                    if (TFtpConnection::IsUploadTemporary(e.FileName)) {
                        if (!dry) (void)FConn->Delete(FromNativeName(r));  // left by a broken run
                        continue;
                    }
                    remote[r] = {false, e.SizeAvail ? e.Size : -1, mlsd ? UnixSeconds(e.ModifiedDate) : -1};
                }
                // links stay as they are: neither compared nor removed
            }
        }
    }

    // Folders to make, files to send.
    for (const auto& d : localDirs) {
        const auto it = remote.find(d);
        if (it != remote.end() && it->second.Dir) continue;
        if (dry) {
            say("Would create folder " + d + "/");
        } else if (!FConn->EnsureDir(FromNativeName(d + "/"))) {
            fail("Failed to create directory \"" + d + "/\"");
        }
    }
    std::vector<const LocalFile*> jobs;
    for (const auto& f : localFiles) {
        const auto it = remote.find(f.Rel);
        if (it != remote.end() && !it->second.Dir && it->second.Size == f.Size) {
            int64_t when = it->second.Modified;
            if (when < 0 && remoteExists) when = UnixSeconds(FClient.FileDate(f.Rel));  // LIST has no exact time
            // With MFMT the server keeps our time; without, a copy newer than the local file is ours.
            if (when >= 0 && (mfmt ? std::llabs(when - f.Modified) <= 1 : when >= f.Modified - 1)) {
                ++FMirrorStats.Skipped;
                continue;
            }
        }
        if (dry)
            say("Would upload " + f.Rel);
        else
            jobs.push_back(&f);
    }

    // The transfers, on up to --parallel connections (this one included).
    std::atomic<std::size_t> next{0};
    std::mutex statsMutex;
    const auto work = [&](TFtpConnection& conn, TFtpClient& client) {
        for (std::size_t i = next++; i < jobs.size(); i = next++) {
            const LocalFile& f = *jobs[i];
            say("Put " + f.Rel);
            const bool ok = conn.PutStamped(FromNativeName(f.Path.string()), FromNativeName(f.Rel), f.Modified);
            const std::lock_guard<std::mutex> lock(statsMutex);
            if (ok) {
                ++FMirrorStats.Done;
                FMirrorStats.Bytes += f.Size;
            } else {
                FLogger.Error(FromNativeName("Failed to put " + f.Rel));
                ++FMirrorStats.Failed;
            }
            if (!ok && !client.Connected()) return;
        }
    };
    FConn->SetCleanStaleTemporaries(false);  // cleared above from the listing
    const std::size_t extra =
        std::min<std::size_t>(std::size_t(FOptions.Parallel), jobs.size()) - (jobs.empty() ? 0 : 1);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < extra; ++t) {
        threads.emplace_back([&] {
            TFtpClient client;
            client.Host = FClient.Host;
            client.Port = FClient.Port;
            client.Username = FClient.Username;
            client.Password = FClient.Password;
            client.Passive = FClient.Passive;
            client.ReadTimeoutMs = FClient.ReadTimeoutMs;
            client.ConnectTimeoutMs = FClient.ConnectTimeoutMs;
            TLogger quiet;  // greetings and folder changes once are enough
            TFtpConnection conn;
            conn.SetFtp(&client);
            conn.SetLogger(&quiet);
            conn.SetUseTempName(FConn->GetUseTempName());
            conn.SetVerifyMode(FConn->GetVerifyMode());
            conn.SetCleanStaleTemporaries(false);
            if (!conn.Connect(u"") || !conn.ChangeDir(FromNativeName(FOptions.RemoteDir))) return;  // the others go on
            conn.SetLogger(&FLogger);
            work(conn, client);
            conn.SetLogger(&quiet);
            conn.Disconnect();
        });
    }
    if (!jobs.empty()) work(*FConn, FClient);
    for (auto& t : threads) t.join();
    for (std::size_t i = next; i < jobs.size(); ++i) {  // never reached: every connection broke
        FLogger.Error(FromNativeName("Failed to put " + jobs[i]->Rel));
        ++FMirrorStats.Failed;
    }

    // What is gone locally goes remotely too, only when asked.
    if (FOptions.Delete) {
        std::set<std::string> localNames(localDirs.begin(), localDirs.end());
        for (const auto& f : localFiles) localNames.insert(f.Rel);
        std::vector<std::string> goneDirs;
        for (const auto& [r, e] : remote) {
            if (localNames.count(r)) continue;
            if (e.Dir) {
                goneDirs.push_back(r);
                continue;
            }
            if (dry) {
                say("Would delete " + r);
            } else if (FConn->Delete(FromNativeName(r))) {
                say("Deleted " + r);
            } else {
                fail("Failed to delete " + r);
            }
        }
        std::sort(goneDirs.rbegin(), goneDirs.rend());  // the folders inside first
        for (const auto& d : goneDirs) {
            if (dry) {
                say("Would remove folder " + d + "/");
            } else if (FConn->RemoveDir(FromNativeName(d))) {
                say("Removed folder " + d + "/");
            } else {
                fail("Failed to remove folder " + d + "/");
            }
        }
    }
    if (FMirrorStats.Failed == 0 && !dry) FLogger.Info(u"Ready");
    return FMirrorStats.Failed == 0 ? 0 : 1;
}

}  // namespace kl::loomzftp

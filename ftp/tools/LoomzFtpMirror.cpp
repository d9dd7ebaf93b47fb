// loomz-ftp mirror: makes a remote folder hold a local folder's contents,
// sending only the files whose size or time differ.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "common/Cp1252.h"
#include "ftp/NativeNames.h"
#include "ftp/tools/LoomzFtpSession.h"

namespace kl::loomzftp {
namespace {

namespace fs = std::filesystem;

// A remote file or folder as read from a listing; Size stays -1 when the listing gave none.
struct RemoteEntry {
    bool Dir = false;
    int64_t Size = -1;
    int64_t Modified = -1;  // Unix seconds (UTC), -1 when unknown
};
// By path relative to the mirrored folder ("a/b.html"), bytes as they are.
using RemoteTree = std::map<std::string, RemoteEntry>;

// Rel, slash-joined from the local root, is both the key into RemoteTree and the remote name the
// file is sent under.
struct LocalFile {
    std::string Rel;
    fs::path Path;
    int64_t Size = 0;
    int64_t Modified = 0;  // Unix seconds
};

// One more connection of the mirror's, for listings and transfers.
struct Worker {
    // A separate client and connection for each extra thread, configured by copying the main
    // client.
    TFtpClient Client;
    TLogger Quiet;  // greetings and folder changes once are enough
    TFtpConnection Conn;
    // True only once connected and inside the remote folder; only ready workers take jobs.
    bool Ready = false;
};

// A day count becomes seconds: 25570.5 gives llround(1.5 * 86400) = 129600; zero or less means
// unknown and yields -1.
int64_t UnixSeconds(double days) { return days > 0 ? std::llround((days - 25569.0) * 86400.0) : -1; }

// Any error reading the time gives 0; the clock time is floored to whole seconds.
int64_t LocalModified(const fs::path& p) {
    std::error_code ec;
    const auto t = fs::last_write_time(p, ec);
    if (ec) return 0;
    return std::chrono::floor<std::chrono::seconds>(std::chrono::file_clock::to_sys(t)).time_since_epoch().count();
}

// The top folder is the empty string: Join("", "a") is "a", Join("a", "b.html") is "a/b.html".
std::string Join(const std::string& dir, const std::string& name) { return dir.empty() ? name : dir + "/" + name; }

}  // namespace

// Walks the local tree, makes sure the remote folder exists, lists it breadth-first over all
// connections, removes stale temporaries, creates missing folders by depth, uploads what differs
// in parallel, and with --delete removes what is gone; returns 0 when nothing failed, else 1.
int Session::Mirror() {
    const bool dry = FOptions.DryRun;
    const auto say = [&](const std::string& line) { FLogger.Info(FromNativeName(line)); };
    // Every failure goes through this lambda or the transfer loop, so FMirrorStats.Failed decides
    // the exit status.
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
    // Canonical paths already visited; the root is included so a link back to it is skipped too.
    std::set<fs::path> walked{fs::canonical(localRoot, ec)};
    // A stack of relative folders still to read, starting with the root "".
    std::vector<std::string> pending{""};
    while (!pending.empty()) {
        const std::string rel = pending.back();
        pending.pop_back();
        fs::directory_iterator it(localRoot / rel, ec);
        if (ec) {
            fail("Cannot read the local folder \"" + (localRoot / rel).string() + "\": " + ec.message());
            continue;
        }
        // increment(ec) ends the loop on an error instead of throwing.
        for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            const std::string r = Join(rel, name);
            std::error_code e2;
            if (FOptions.NoHidden && name[0] == '.') {
                say("Skipping hidden \"" + r + "\"");
                ++FMirrorStats.Skipped;
            } else if (it->is_directory(e2)) {
                // Skipped when the canonical path was already seen, or when canonical failed (e2
                // set).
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
    // A prefix sorts before its extensions, so "a" comes before "a/c".
    std::sort(localDirs.begin(), localDirs.end());  // a folder before the folders inside it

    // The remote folder, made when missing.
    RemoteTree remote;
    // Starts from the connection state; a reply error from ChangeDir means the folder is missing,
    // while any other exception ends the run.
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
            // Each prefix is made in turn: "www/site" gives EnsureDir("www") and then
            // EnsureDir("www/site"); a leading slash yields an empty prefix, which is skipped.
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
    // MLST means listings carry exact times; MFMT means the server keeps the time set on upload.
    const bool mlsd = FClient.SupportsFeature("MLST");
    const bool mfmt = FClient.SupportsFeature("MFMT");

    // The other connections come up while this one lists the top folder.
    std::vector<std::unique_ptr<Worker>> workers;
    // Parallel - 1 workers, because this connection does its share as well.
    for (int n = 1; n < FOptions.Parallel; ++n) workers.push_back(std::make_unique<Worker>());
    std::vector<std::thread> connecting;
    for (auto& w : workers) {
        // w.get() is captured by value, so each thread keeps its own worker.
        connecting.emplace_back([&, wp = w.get()] {
            Worker& w = *wp;
            w.Client.Host = FClient.Host;
            w.Client.Port = FClient.Port;
            w.Client.Username = FClient.Username;
            w.Client.Password = FClient.Password;
            w.Client.Passive = FClient.Passive;
            w.Client.Tls = FClient.Tls;
            w.Client.ReadTimeoutMs = FClient.ReadTimeoutMs;
            w.Client.ConnectTimeoutMs = FClient.ConnectTimeoutMs;
            w.Conn.SetFtp(&w.Client);
            w.Conn.SetLogger(&w.Quiet);
            w.Conn.SetUseTempName(FConn->GetUseTempName());
            w.Conn.SetVerifyMode(FConn->GetVerifyMode());
            w.Conn.SetCleanStaleTemporaries(false);  // cleared below from the listing
            // one that cannot connect leaves its share to the others
            w.Ready =
                (remoteExists || !dry) && w.Conn.Connect(u"") && w.Conn.ChangeDir(FromNativeName(FOptions.RemoteDir));
            // Switched to the shared logger only after the quiet connect.
            if (w.Ready) w.Conn.SetLogger(&FLogger);
        });
    }
    // Clearing the list makes a second call harmless.
    const auto joinConnecting = [&] {
        for (auto& t : connecting) t.join();
        connecting.clear();
    };
    // Runs `job(client, connection)` on this connection and every ready
    // worker at once, and waits for all.
    const auto onAll = [&](const std::function<void(TFtpClient&, TFtpConnection&)>& job) {
        std::vector<std::thread> threads;
        for (auto& w : workers)
            if (w->Ready) threads.emplace_back([&, wp = w.get()] { job(wp->Client, wp->Conn); });
        job(FClient, *FConn);
        for (auto& t : threads) t.join();
    };

    std::vector<std::string> temporaries;  // left by a broken run
    if (remoteExists) {
        struct Listed {
            std::string Folder;
            std::vector<TFtpListEntry> Entries;
            bool Ok = false;
        };
        // One depth at a time: level holds the folders to list, next collects their subfolders.
        std::vector<std::string> level{""};
        bool first = true;
        std::mutex listMutex;
        while (!level.empty()) {
            std::vector<Listed> listed(level.size());
            // Shared index: each connection takes the next unlisted folder until none are left.
            std::atomic<std::size_t> at{0};
            const auto listSome = [&](TFtpClient& client, TFtpConnection&) {
                for (std::size_t i = at++; i < level.size(); i = at++) {
                    listed[i].Folder = level[i];
                    try {
                        client.List(level[i]);
                        listed[i].Entries = client.ListResult();
                        listed[i].Ok = true;
                    } catch (const std::exception& e) {
                        // fail writes to the logger and the stats, which several threads share.
                        const std::lock_guard<std::mutex> lock(listMutex);
                        fail("Cannot list the remote folder \"" + level[i] + "\": " + e.what());
                        // A dropped connection stops taking folders, leaving the rest to the
                        // others.
                        if (!client.Connected()) return;
                    }
                }
            };
            // The top folder is listed alone while the workers connect; later levels wait until
            // all of them are done connecting.
            if (first) {
                listSome(FClient, *FConn);  // the top folder alone
                joinConnecting();
                first = false;
            } else {
                onAll(listSome);
            }
            // Losing the main connection ends the run with status 1.
            if (!FClient.Connected()) return 1;
            std::vector<std::string> next;
            for (const auto& l : listed) {
                if (!l.Ok) {
                    // Recorded as a folder so no creation is attempted for it.
                    remote[l.Folder].Dir = true;  // there, but not to be touched
                    continue;
                }
                for (const auto& e : l.Entries) {
                    // Empty names, "." and ".." and names with a slash are ignored.
                    if (e.FileName.empty() || e.FileName == "." || e.FileName == ".." ||
                        e.FileName.find('/') != std::string::npos)
                        continue;
                    const std::string r = Join(l.Folder, e.FileName);
                    if (e.ItemType == TFtpItemKind::ditDirectory) {
                        remote[r].Dir = true;
                        next.push_back(r);
                    } else if (e.ItemType == TFtpItemKind::ditFile) {
                        // Temporaries stay out of the tree, so they are never compared, only
                        // deleted below.
                        if (TFtpConnection::IsUploadTemporary(e.FileName))
                            temporaries.push_back(r);
                        else
                            remote[r] = {false, e.SizeAvail ? e.Size : -1, mlsd ? UnixSeconds(e.ModifiedDate) : -1};
                    }
                    // links stay as they are: neither compared nor removed
                }
            }
            level = std::move(next);
        }
    }
    // Also needed when the remote folder was missing and the listing loop never ran.
    joinConnecting();
    // The result of each delete is not checked.
    if (!dry)
        for (const auto& t : temporaries) (void)FConn->Delete(FromNativeName(t));

    // Folders to make, level by level (a folder before those inside it),
    // each level on all connections at once.
    std::map<std::size_t, std::vector<std::string>> missing;  // by depth
    // A remote file with a local folder's name is not treated as a folder, so creating that folder
    // is still attempted.
    for (const auto& d : localDirs) {
        const auto it = remote.find(d);
        if (it != remote.end() && it->second.Dir) continue;
        if (dry)
            say("Would create folder " + d + "/");
        else
            missing[std::count(d.begin(), d.end(), '/')].push_back(d);
    }
    std::mutex dirMutex;
    for (const auto& [depth, dirs] : missing) {
        std::atomic<std::size_t> at{0};
        // One onAll per depth, so every parent exists before its children are attempted.
        onAll([&, &dirs = dirs](TFtpClient&, TFtpConnection& conn) {
            for (std::size_t i = at++; i < dirs.size(); i = at++) {
                if (conn.EnsureDir(FromNativeName(dirs[i] + "/"))) continue;
                const std::lock_guard<std::mutex> lock(dirMutex);
                fail("Failed to create directory \"" + dirs[i] + "/\"");
            }
        });
    }
    std::vector<const LocalFile*> jobs;
    for (const auto& f : localFiles) {
        const auto it = remote.find(f.Rel);
        // A skip is only considered for a plain file of the same size.
        if (it != remote.end() && !it->second.Dir && it->second.Size == f.Size) {
            int64_t when = it->second.Modified;
            // One date request per file on the main connection.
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
            // PutStamped is passed the local time for the remote copy.
            const bool ok = conn.PutStamped(FromNativeName(f.Path.string()), FromNativeName(f.Rel), f.Modified);
            const std::lock_guard<std::mutex> lock(statsMutex);
            if (ok) {
                ++FMirrorStats.Done;
                FMirrorStats.Bytes += f.Size;
            } else {
                FLogger.Error(FromNativeName("Failed to put " + f.Rel));
                ++FMirrorStats.Failed;
            }
            // A failure on a broken connection stops this thread; the others take the remaining
            // jobs.
            if (!ok && !client.Connected()) return;
        }
    };
    FConn->SetCleanStaleTemporaries(false);  // cleared above from the listing
    // With no jobs, the worker threads are not started at all.
    if (!jobs.empty()) onAll([&](TFtpClient& client, TFtpConnection& conn) { work(conn, client); });
    for (auto& w : workers)
        if (w->Ready) {
            // Quiet again, so disconnect messages stay out of the output.
            w->Conn.SetLogger(&w->Quiet);
            w->Conn.Disconnect();
        }
    // Indexes from `next` upward were taken by no connection; each one counts as failed.
    for (std::size_t i = next; i < jobs.size(); ++i) {  // never reached: every connection broke
        FLogger.Error(FromNativeName("Failed to put " + jobs[i]->Rel));
        ++FMirrorStats.Failed;
    }

    // What is gone locally goes remotely too, only when asked.
    if (FOptions.Delete) {
        // Local folders and files together; anything remote outside this set is gone.
        std::set<std::string> localNames(localDirs.begin(), localDirs.end());
        for (const auto& f : localFiles) localNames.insert(f.Rel);
        std::vector<std::string> goneDirs;
        // Files are deleted at once; folders are collected and removed after them.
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
        // In reverse order "gone/x" comes before "gone", so children are removed first.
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
    // "Ready" only after a real run without any failure.
    if (FMirrorStats.Failed == 0 && !dry) FLogger.Info(u"Ready");
    return FMirrorStats.Failed == 0 ? 0 : 1;
}

}  // namespace kl::loomzftp

// TFtpFileCollector: expands a remote selection into every file and folder
// below it.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ftp/FtpInterfaces.h"

namespace kl {

// Expands a selection into absolute remote paths, breadth-first. Talks to
// the client directly. A folder that cannot be entered or listed is logged
// as an error, left out and noted in FailedDirectories(); the walk goes on
// with the rest. A lost connection reaches the caller. Remote names holding "/" or NUL are refused, a
// folder already collected (a link cycle) is not walked again and the walk
// stops `MaxDepth` levels below the selection.
class TFtpFileCollector : public IFtpFileCollector {
public:
    static constexpr int kDefaultMaxDepth = 32;

    [[nodiscard]] TFtpClient* GetFtp() const override { return FFtp; }
    void SetFtp(TFtpClient* client) override { FFtp = client; }
    [[nodiscard]] int64_t GetTotalKB() const override { return FTotalKB; }
    void SetTotalKB(int64_t value) override { FTotalKB = value; }
    [[nodiscard]] std::vector<std::u16string>& Directories() override { return FDirectories; }
    [[nodiscard]] std::vector<std::u16string>& Files() override { return FFiles; }
    void Collect(const std::u16string& dirs, const std::u16string& files) override;
    [[nodiscard]] const TRemoteFacts* Facts(const std::u16string& path) const override;
    // The folders the walk could not enter or list.
    [[nodiscard]] const std::vector<std::u16string>& FailedDirectories() const { return FFailedDirs; }
    // Asks the server for size and time of the directly selected files too
    // (walked files have them from their listing).
    bool FactsForSelectedFiles = false;

    // Receives the refusal lines (optional, not owned).
    void SetLogger(TLogger* logger) { FLogger = logger; }
    int MaxDepth = kDefaultMaxDepth;
    // Off for a delete: a link, to a file or to a folder, is collected as a
    // file (removed as an entry) and never entered, so a delete never reaches
    // the files of a link's target. Walks then list with LIST, which shows
    // links as links.
    bool FollowLinks = true;
    // Asked before each folder; true ends the walk with EFtpError.
    std::function<bool()> IsCancelled;

private:
    struct QueuedDir {
        std::u16string Path;
        int Depth = 0;
        std::string Unique;  // server's folder identity when it tells one
    };
    void AddFile(const std::u16string& name, const std::u16string& dir);
    void WalkFirstDirectory();
    void Warn(const std::u16string& text) const;

    TFtpClient* FFtp = nullptr;
    TLogger* FLogger = nullptr;
    int64_t FTotalKB = 0;
    std::vector<std::u16string> FDirectories, FFiles, FFailedDirs;
    std::map<std::u16string, TRemoteFacts> FFacts;
    std::vector<QueuedDir> FQueue;
    std::size_t FQueueHead = 0;
    std::set<std::string> FSeenUnique;
};

}  // namespace kl

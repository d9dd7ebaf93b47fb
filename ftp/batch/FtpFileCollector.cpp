/*
 * Expands a remote selection breadth-first into absolute folder and file paths and records size
 * and date per file path in FFacts. Collect clears its state, adds the selected files and queues
 * the selected folders; it asks Size and FileDate for each selected file only when
 * FactsForSelectedFiles is set. It then runs WalkFirstDirectory on each queue entry until the
 * queue is used up or IsCancelled says stop, and returns the client to the starting folder. A
 * folder that cannot be entered or listed is logged, kept in FFailedDirs and dropped; if the
 * connection is gone, the error is rethrown. With FollowLinks off, links become plain entries and
 * are never walked.
 */
#include "ftp/batch/FtpFileCollector.h"

#include <algorithm>

#include "common/Cp1252.h"
#include "common/StringList.h"
#include "ftp/FtpExtraFileData.h"
#include "ftp/FtpSimpleLogger.h"
#include "ftp/FtpTranslate.h"
#include "ftp/NativeNames.h"
#include "ftp/batch/PathList.h"
#include "ftp/client/FtpClient.h"

namespace kl {
namespace {

std::u16string Join(const std::u16string& dir, const std::u16string& name) {
    return dir == u"/" ? u"/" + name : dir + u"/" + name;
}

// A listing name we may use as one path component.
bool IsPlainName(const std::u16string& name) {
    return !name.empty() && name.find(u'/') == std::u16string::npos && name.find(u'\0') == std::u16string::npos;
}

// "/a/b/../c/./d" -> "/a/c/d" (remote paths, "/" only)
std::u16string NormalizeRemote(const std::u16string& path) {
    std::vector<std::u16string> parts;
    std::size_t i = 0;
    while (i <= path.size()) {
        auto slash = path.find(u'/', i);
        if (slash == std::u16string::npos) slash = path.size();
        const std::u16string part = path.substr(i, slash - i);
        if (part == u"..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != u".") {
            parts.push_back(part);
        }
        i = slash + 1;
    }
    std::u16string out;
    for (const auto& p : parts) out += u"/" + p;
    return out.empty() ? u"/" : out;
}

}  // namespace

void TFtpFileCollector::Warn(const std::u16string& text) const {
    if (FLogger) FLogger->Warn(text);
}

void TFtpFileCollector::AddFile(const std::u16string& name, const std::u16string& dir) {
    FFiles.push_back(Join(dir, name));
}

// Null for a path without facts, such as a selected file when FactsForSelectedFiles is off; the
// pointer is valid until the next Collect clears FFacts.
const TRemoteFacts* TFtpFileCollector::Facts(const std::u16string& path) const {
    const auto it = FFacts.find(path);
    return it == FFacts.end() ? nullptr : &it->second;
}

void TFtpFileCollector::Collect(const std::u16string& dirs, const std::u16string& files) {
    // Nothing is reset before this check, so the previous result stays.
    if (!FFtp) throw EFtpError("No FTP client assigned.");
    // Bytes that are not UTF-8 are escaped, so ToNativeName gives the same bytes back for each
    // ChangeDir to the starting folder.
    const std::u16string cur = FromNativeName(FFtp->RetrieveCurrentDir());
    FDirectories.clear();
    FFiles.clear();
    FFailedDirs.clear();
    FFacts.clear();
    FQueue.clear();
    FQueueHead = 0;
    FSeenUnique.clear();
    for (const auto& name : SplitLines16(files)) {
        if (!IsPlainName(name)) {
            Warn(FormatText(Tr("Refusing remote name \"%s\""), {name}));
            continue;
        }
        AddFile(name, cur);
        if (FactsForSelectedFiles) {
            // FFiles.back() is the path just added; the facts are requested by bare name, relative
            // to the starting folder.
            TRemoteFacts& f = FFacts[FFiles.back()];
            f.Size = FFtp->Size(ToNativeName(name));
            f.Modified = FFtp->FileDate(ToNativeName(name));
        }
    }
    std::set<std::string> links;
    // With links not followed, one listing of the starting folder tells which selected names are
    // links; it is skipped when no folder was selected.
    if (!FollowLinks && !dirs.empty()) {
        FFtp->List("", false);
        for (const auto& e : FFtp->ListResult())
            if (e.ItemType == TFtpItemKind::ditSymbolicLink || e.ItemType == TFtpItemKind::ditSymbolicLinkDir)
                links.insert(e.FileName);
    }
    for (const auto& name : SplitLines16(dirs)) {
        if (!IsPlainName(name) || name == u"." || name == u"..") {
            Warn(FormatText(Tr("Refusing remote name \"%s\""), {name}));
            continue;
        }
        // Compared as raw bytes against the listing names.
        if (links.count(ToNativeName(name))) {
            AddFile(name, cur);  // a link selected as a folder goes as an entry
            continue;
        }
        FQueue.push_back({Join(cur, name), 0, {}});
        FDirectories.push_back(FQueue.back().Path);
    }
    while (FQueueHead < FQueue.size()) {
        // Checked between folders only; before throwing, the client is put back in the starting
        // folder.
        if (IsCancelled && IsCancelled()) {
            FFtp->ChangeDir(ToNativeName(cur));
            throw EFtpError("Cancelled.");
        }
        WalkFirstDirectory();
    }
    // The sort puts each folder before its contents, and unique drops adjacent duplicates.
    SortPaths(FDirectories);
    FDirectories.erase(std::unique(FDirectories.begin(), FDirectories.end()), FDirectories.end());
    FFtp->ChangeDir(ToNativeName(cur));
}

void TFtpFileCollector::WalkFirstDirectory() {
    const QueuedDir d = FQueue[FQueueHead];
    const auto fail = [&](const std::exception& e) {
        // fail runs inside the catch blocks below, so when the connection is gone this rethrows
        // the exception being handled.
        if (!FFtp->Connected()) throw;  // nothing more to walk
        std::string why = e.what();
        if (const auto* reply = dynamic_cast<const EFtpReplyError*>(&e))
            why = "\"" + std::to_string(reply->Code) + " " + std::string(Trim(why)) + "\"";
        if (FLogger) FLogger->Error(FormatText(Tr("Cannot enter \"%s\": %s"), {d.Path, FromNativeName(why)}));
        FFailedDirs.push_back(d.Path);
        FDirectories.erase(std::remove(FDirectories.begin(), FDirectories.end(), d.Path), FDirectories.end());
        // The folder counts as failed, leaves FDirectories, and the queue moves on to the next
        // entry.
        ++FQueueHead;
    };
    try {
        FFtp->ChangeDir(ToNativeName(d.Path));
    } catch (const EFtpError& e) {
        fail(e);
        return;
    }
    std::string unique = d.Unique;
    TFtpListEntry self;
    // The identity is requested only when the queue entry carries none.
    if (unique.empty() && FFtp->MlstEntry("", self)) unique = self.UniqueId;
    if (!unique.empty() && !FSeenUnique.insert(unique).second) {
        // reached again through a link: its content is collected already
        Warn(FormatText(Tr("Skipping \"%s\" (folder already collected)"), {d.Path}));
        FDirectories.erase(std::remove(FDirectories.begin(), FDirectories.end(), d.Path), FDirectories.end());
        FFtp->ChangeDirUp();
        ++FQueueHead;
        return;
    }
    try {
        FFtp->List("", FollowLinks);
    } catch (const EFtpError& e) {
        // After a successful entry, the client goes back up before the failure is recorded,
        // provided it is still connected.
        if (FFtp->Connected()) FFtp->ChangeDirUp();
        fail(e);
        return;
    }
    const std::u16string here = FromNativeName(FFtp->RetrieveCurrentDir());
    const std::vector<TFtpListEntry> listing = FFtp->ListResult();
    // Taken by value, so the link probe below changes only this copy.
    for (TFtpListEntry entry : listing) {
        const bool link =
            entry.ItemType == TFtpItemKind::ditSymbolicLink || entry.ItemType == TFtpItemKind::ditSymbolicLinkDir;
        if (link && !FollowLinks) {
            const std::u16string name = FromNativeName(entry.FileName);
            // Links that are not followed are added as file entries below here, without facts or
            // size. A name that is not plain is dropped without a warning.
            if (IsPlainName(name)) AddFile(name, here);
            continue;
        }
        if (entry.ItemType == TFtpItemKind::ditSymbolicLink && entry.UniqueId.empty() &&
            entry.FileName.find('/') == std::string::npos && !entry.FileName.empty()) {
            // "ls -l" does not tell where a link leads: a folder is what we can enter
            try {
                // If the change succeeds, the link leads to a folder; a reply error leaves the
                // entry a plain link.
                FFtp->ChangeDir(ToNativeName(here) + "/" + entry.FileName);
                entry.ItemType = TFtpItemKind::ditSymbolicLinkDir;
                FFtp->ChangeDir(ToNativeName(here));
            } catch (const EFtpReplyError&) {
            }
        }
        const auto data = TExtraFileData::FromListEntry(entry);
        if (!IsPlainName(data->Name)) {
            Warn(FormatText(Tr("Refusing remote name \"%s\""), {data->Name}));
            continue;
        }
        if (data->IsSubDir()) {
            const std::u16string path = here + u"/" + data->Name;
            // With MaxDepth 32, children of a folder at depth 32 would be at depth 33 and are not
            // walked.
            if (d.Depth + 1 > MaxDepth) {
                Warn(FormatText(Tr("Not descending into \"%s\" (more than %s folder levels)"),
                                {path, Utf8ToUtf16(std::to_string(MaxDepth))}));
                continue;
            }
            // Only identities of folders already entered are in FSeenUnique; a queued duplicate is
            // caught when it is walked.
            if (!entry.UniqueId.empty() && FSeenUnique.count(entry.UniqueId)) {
                Warn(FormatText(Tr("Skipping \"%s\" (folder already collected)"), {path}));
                continue;
            }
            if (data->IsLink && !entry.LinkTarget.empty()) {
                // Without folder identities, a link into its own ancestry is the cycle to avoid.
                const std::u16string target = FromNativeName(entry.LinkTarget);
                // With here "/a/b", the targets "../..", "../b" and "/a" all normalize to "/", to
                // here itself or to an ancestor, and are skipped.
                const std::u16string t = NormalizeRemote(target[0] == u'/' ? target : here + u"/" + target);
                const std::u16string h = NormalizeRemote(here);
                if (t == u"/" || h == t || h.rfind(t + u"/", 0) == 0 ||
                    std::find(FDirectories.begin(), FDirectories.end(), t) != FDirectories.end()) {
                    Warn(FormatText(Tr("Skipping \"%s\" (folder already collected)"), {path}));
                    continue;
                }
            }
            // The entry's identity travels with it, so entering the folder later needs no MLST
            // request.
            FQueue.push_back({path, d.Depth + 1, entry.UniqueId});
            FDirectories.push_back(path);
        } else if (!data->IsDirectory) {
            AddFile(data->Name, here);
            // The file's size in KB is added to the running total that Collect does not reset.
            FTotalKB += data->SizeKB();
            // Size is -1 when the listing gave none.
            FFacts[FFiles.back()] = {entry.SizeAvail ? entry.Size : -1, entry.ModifiedDate};
        }
    }
    FFtp->ChangeDirUp();
    ++FQueueHead;
}

}  // namespace kl

/*
 * Expands a remote selection into absolute folder and file paths, then downloads those batches
 * below a target folder, uploads local trees or deletes remote ones. TFtpFileCollector::Collect
 * clears its lists, adds the selected files and queues the selected folders. It then calls
 * WalkFirstDirectory until queueHead_ reaches the end of queue_; each call lists one folder and
 * appends its subfolders to the queue, so the walk is breadth-first. The transporters share a
 * connection, its logger and a files progress indicator. Download and Delete read a collector that
 * Collect has filled, while Upload plans its own lists from local paths.
 */
#include "ftp/batch/FtpBatchProcessing.h"

#include "common/Cp1252.h"
#include "ftp/client/FtpClient.h"
#include "ftp/FtpConnection.h"
#include "ftp/FtpExtraFileData.h"
#include "ftp/FtpSimpleLogger.h"
#include "ftp/FtpTranslate.h"

#include <algorithm>
#include <optional>
#include <thread>

namespace kl {
namespace fs = std::filesystem;

namespace {

// Folds ASCII capitals only; any other unit, accented letters included, compares by its code
// value.
char16_t Fold(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

bool LessNoCase(const std::u16string& a, const std::u16string& b) {
    // A case-blind order in which a proper prefix sorts first, so "/A" comes before "/a/b" and a
    // folder precedes its contents.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char16_t x, char16_t y) { return Fold(x) < Fold(y); });
}

std::u16string Join(const std::u16string& dir, const std::u16string& name) {
    // Avoids a double slash at the root: Join("/", "x") is "/x" and Join("/pub", "x") is "/pub/x".
    return dir == u"/" ? u"/" + name : dir + u"/" + name;
}

// A listing name we may use as one path component.
bool IsPlainName(const std::u16string& name) {
    // "." and ".." pass this test; Collect refuses them separately where a selected folder is
    // meant.
    return !name.empty() && name.find(u'/') == std::u16string::npos && name.find(u'\0') == std::u16string::npos;
}

// "/a/b/../c/./d" -> "/a/c/d" (remote paths, "/" only)
std::u16string NormalizeRemote(const std::u16string& path) {
    std::vector<std::u16string> parts;
    std::size_t i = 0;
    // Runs up to i == size so the part after the last slash is seen too; a trailing slash yields
    // one empty part, which is skipped.
    while (i <= path.size()) {
        auto slash = path.find(u'/', i);
        if (slash == std::u16string::npos) slash = path.size();
        const std::u16string part = path.substr(i, slash - i);
        if (part == u"..") {
            // A ".." at the root is dropped, so the result never climbs above "/": "/../x" gives
            // "/x".
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != u".") {
            parts.push_back(part);
        }
        i = slash + 1;
    }
    std::u16string out;
    for (const auto& p : parts) out += u"/" + p;
    // The result is absolute: "x/y" gives "/x/y", and an empty or all-dot path gives "/".
    return out.empty() ? u"/" : out;
}

}  // namespace

void SortPaths(std::vector<std::u16string>& paths) {
    // Stable, so paths that differ only in ASCII case keep their given order; the std::unique in
    // Collect therefore removes only exact duplicates that sit next to each other.
    std::stable_sort(paths.begin(), paths.end(), LessNoCase);
}

std::vector<std::u16string> SplitLines16(const std::u16string& text) {
    std::vector<std::u16string> out;
    std::size_t start = 0;
    // i runs one past the end to flush the last line; a CR LF pair leaves an empty piece between
    // its two characters that the i > start test drops, so "a\r\nb" gives "a" and "b".
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == u'\r' || text[i] == u'\n') {
            if (i > start) out.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

// ---------------------------------------------------------------- collector

void TFtpFileCollector::Warn(const std::u16string& text) const {
    // The logger is optional; without one, refusals are dropped silently.
    if (logger_) logger_->Warn(text);
}

void TFtpFileCollector::AddFile(const std::u16string& name, const std::u16string& dir) {
    files_.push_back(Join(dir, name));
}

void TFtpFileCollector::Collect(const std::u16string& dirs, const std::u16string& files) {
    // Nothing is changed before this check, so a missing client leaves the previous result intact.
    if (!ftp_) throw EFtpError("No FTP client assigned.");
    // The starting folder anchors every selected name and is restored at the end.
    const std::u16string cur = Utf8ToUtf16(ftp_->RetrieveCurrentDir());
    // All walk state is reset so each call starts fresh. totalKB_ is not reset, so it adds up
    // across calls unless SetTotalKB resets it.
    directories_.clear();
    files_.clear();
    queue_.clear();
    queueHead_ = 0;
    seenUnique_.clear();
    // Selected files are taken as given: they are neither checked on the server nor counted in
    // totalKB_.
    for (const auto& name : SplitLines16(files)) {
        if (!IsPlainName(name)) {
            Warn(FormatText(Tr("Refusing remote name \"%s\""), {name}));
            continue;
        }
        AddFile(name, cur);
    }
    for (const auto& name : SplitLines16(dirs)) {
        // A selected "." or ".." would walk the current or parent folder again, so folders refuse
        // them as well.
        if (!IsPlainName(name) || name == u"." || name == u"..") {
            Warn(FormatText(Tr("Refusing remote name \"%s\""), {name}));
            continue;
        }
        // Queued at depth 0 with no identity; WalkFirstDirectory asks the server for the identity
        // when it enters the folder.
        queue_.push_back({Join(cur, name), 0, {}});
        directories_.push_back(queue_.back().path);
    }
    while (queueHead_ < queue_.size()) WalkFirstDirectory();
    // Breadth-first order puts subfolders after the other top folders. The sort puts each folder
    // before its contents, and unique then drops adjacent duplicates.
    SortPaths(directories_);
    directories_.erase(std::unique(directories_.begin(), directories_.end()), directories_.end());
    // Reached only when no exception left the walk; an error leaves the client in the folder where
    // it happened.
    ftp_->ChangeDir(Utf16ToUtf8(cur));
}

void TFtpFileCollector::WalkFirstDirectory() {
    // A copy, not a reference: queue_.push_back below may reallocate and would leave a reference
    // dangling.
    const QueuedDir d = queue_[queueHead_];
    ftp_->ChangeDir(Utf16ToUtf8(d.path));
    std::string unique = d.unique;
    TFtpListEntry self;
    // The folder's own identity is requested only when the listing that queued it carried none, as
    // for the selected folders.
    if (unique.empty() && ftp_->MlstEntry("", self)) unique = self.UniqueId;
    // A failed insert means this identity was walked already. The folder was added to directories_
    // when it was queued, so it is taken out again.
    if (!unique.empty() && !seenUnique_.insert(unique).second) {
        // reached again through a link: its content is collected already
        Warn(FormatText(Tr("Skipping \"%s\" (folder already collected)"), {d.path}));
        directories_.erase(std::remove(directories_.begin(), directories_.end(), d.path), directories_.end());
        ftp_->ChangeDirUp();
        ++queueHead_;
        return;
    }
    ftp_->List();
    // Children are named below the folder the server reports after entering, not below d.path.
    const std::u16string here = Utf8ToUtf16(ftp_->RetrieveCurrentDir());
    const std::vector<TFtpListEntry> listing = ftp_->ListResult();
    // Taken by value, so the link probe below changes ItemType of this copy only.
    for (TFtpListEntry entry : listing) {
        if (entry.ItemType == TFtpItemKind::ditSymbolicLink && entry.UniqueId.empty() &&
            entry.FileName.find('/') == std::string::npos && !entry.FileName.empty()) {
            // "ls -l" does not tell where a link leads: a folder is what we can enter
            try {
                // If the change succeeds, the link leads to a folder; a reply error leaves the
                // entry a plain link.
                ftp_->ChangeDir(Utf16ToUtf8(here) + "/" + entry.FileName);
                entry.ItemType = TFtpItemKind::ditSymbolicLinkDir;
                ftp_->ChangeDir(Utf16ToUtf8(here));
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
            // With the default MaxDepth of 32, children of a folder at depth 32 would be at depth
            // 33 and are skipped. The deepest folder walked is therefore 32 levels below the
            // selection.
            if (d.depth + 1 > MaxDepth) {
                Warn(FormatText(Tr("Not descending into \"%s\" (more than %s folder levels)"),
                                {path, Utf8ToUtf16(std::to_string(MaxDepth))}));
                continue;
            }
            // Only folders already entered are in seenUnique_; a duplicate still waiting in the
            // queue is caught when it is walked.
            if (!entry.UniqueId.empty() && seenUnique_.count(entry.UniqueId)) {
                Warn(FormatText(Tr("Skipping \"%s\" (folder already collected)"), {path}));
                continue;
            }
            if (data->IsLink && !entry.LinkTarget.empty()) {
                // Without folder identities, a link into its own ancestry is the cycle to avoid.
                const std::u16string target = Utf8ToUtf16(entry.LinkTarget);
                // Example with here "/a/b": target "../.." gives "/", target "../b" gives "/a/b"
                // itself, and target "/a" is an ancestor. All three are skipped, as is any target
                // already in directories_.
                const std::u16string t = NormalizeRemote(target[0] == u'/' ? target : here + u"/" + target);
                const std::u16string h = NormalizeRemote(here);
                if (t == u"/" || h == t || h.rfind(t + u"/", 0) == 0 ||
                    std::find(directories_.begin(), directories_.end(), t) != directories_.end()) {
                    Warn(FormatText(Tr("Skipping \"%s\" (folder already collected)"), {path}));
                    continue;
                }
            }
            // The entry's identity travels with it, so entering the folder later needs no MLST
            // request.
            queue_.push_back({path, d.depth + 1, entry.UniqueId});
            directories_.push_back(path);
        } else if (!data->IsDirectory) {
            AddFile(data->Name, here);
            // Each file's size is added in whole KB as SizeKB reports it, narrowed to 32 bits.
            totalKB_ += static_cast<int32_t>(data->SizeKB());
        }
    }
    ftp_->ChangeDirUp();
    // The queue is never shrunk; the head index marks what is left, and walked entries stay until
    // the next Collect clears them.
    ++queueHead_;
}

// ---------------------------------------------------------------- transporters

void TFtpFileTransporter::Log(int level, const std::u16string& text) const {
    // The message is dropped when there is no connection or the connection has no logger; level is
    // cast straight to TLogLevel.
    if (!connection_) return;
    if (TLogger* logger = connection_->GetLogger()) logger->Log(static_cast<TLogLevel>(level), text);
}

void TFtpFileTransporter::LogFmt(const char* format, std::initializer_list<std::u16string_view> args) const {
    // Every LogFmt line goes out at Info, failure messages included.
    Log(logInfo, FormatText(Tr(format), args));
}

void TFtpFileTransporter::FilesMaximum(int64_t n) const {
    if (!filesProgress_) return;
    // Maximum first, then Start; for TProgressIndicator, Start zeroes the position and takes the
    // start tick, so rates count from the first file.
    filesProgress_->SetMaximum(n);
    filesProgress_->Start();
}

void TFtpFileTransporter::FilesPosition(int64_t i) const {
    // Called with the number of files finished, e.g. 3 after the third.
    if (filesProgress_) filesProgress_->SetPosition(i);
}

// ---------------------------------------------------------------- download

bool TFtpFileDownloader::Inside(const std::u16string& local) const {
    // `local` is TargetDir followed by the remote part; every component of
    // that part must be a plain name, and no existing local link may lead
    // out of the target folder.
    if (local.compare(0, targetDir_.size(), targetDir_) != 0) return false;
    // rest keeps its leading slash, e.g. "/pub/a.txt" below target "/home/u/dl".
    const std::u16string rest = local.substr(targetDir_.size());
    std::size_t i = 0;
    while (i <= rest.size()) {
        auto slash = rest.find(u'/', i);
        if (slash == std::u16string::npos) slash = rest.size();
        const std::u16string part = rest.substr(i, slash - i);
        // An empty part, as from that leading slash, passes; a ".", a ".." or a NUL anywhere
        // refuses the whole path.
        if (part == u"." || part == u".." || part.find(u'\0') != std::u16string::npos) return false;
        i = slash + 1;
    }
    std::error_code ec;
    // weakly_canonical resolves the links that already exist locally; any error refuses the path.
    const fs::path base = fs::weakly_canonical(ToLocalPath(targetDir_), ec);
    if (ec) return false;
    const fs::path parent = fs::weakly_canonical(ToLocalPath(local).parent_path(), ec);
    if (ec) return false;
    const auto rel = parent.lexically_relative(base);
    // lexically_relative gives "." when the parent is the target folder itself and an empty path
    // when there is no relation. Target "/home/u/dl" and parent "/home/u/dl/pub" give "pub"; if
    // pub is a link to "/etc", the result "../../../etc" starts with ".." and is refused.
    return !rel.empty() && *rel.begin() != "..";
}

bool TFtpFileDownloader::Download(IFtpFileCollector& collector) {
    if (!connection_) return false;
    // Remote paths are mapped by cutting this working folder off their front.
    const std::u16string root = connection_->CurrentDir();
    // Sorted so each folder is created after its parent, since create_directory makes one level
    // only.
    SortPaths(collector.Directories());
    bool all = true;
    // The local path of a remote one below the working folder, or nothing
    // (logged) when it would land outside the target folder.
    auto localFor = [&](const std::u16string& r, bool folder) -> std::optional<std::u16string> {
        // The slash test keeps root "/pub" from claiming "/public/x"; root "/" claims every path.
        const bool underRoot = root == u"/" || (r.size() > root.size() && r.compare(0, root.size(), root) == 0 &&
                                                r[root.size()] == u'/');
        // Root "/pub", r "/pub/x/y" and target "/home/u/dl" give "/home/u/dl/x/y"; min only keeps
        // substr in range when r is shorter than root.
        const std::u16string l = targetDir_ + (root == u"/" ? r : r.substr(std::min(root.size(), r.size())));
        if (underRoot && Inside(folder ? l + u"/x" : l)) return l;  // a folder is checked by a name inside it
        Log(logWarn, FormatText(Tr("Refusing \"%s\": it would be written outside the target folder"), {r}));
        // A refusal makes the result false but does not stop the batch.
        all = false;
        return std::nullopt;
    };
    for (const auto& f : collector.Directories()) {
        const auto l = localFor(f, true);
        if (!l) continue;
        LogFmt("Create directory \"%s\"", {*l});
        std::error_code ec;
        // Neither outcome stops the loop. create_directory also returns false, without an error,
        // for a folder that already exists, so that case logs the failure line.
        if (fs::create_directory(ToLocalPath(*l), ec) && !ec) Log(logInfo, *l);
        else LogFmt("Failed to create directory \"%s\"", {*l});
    }
    const auto& files = collector.Files();
    // The maximum counts refused files too; the position jumps past them, because it is set to i +
    // 1 after each fetched file.
    FilesMaximum(static_cast<int64_t>(files.size()));
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::u16string& r = files[i];
        const auto l = localFor(r, false);
        if (!l) continue;
        // The first failed transfer ends the download with false, without the Ready line.
        if (!connection_->Get(r, *l)) {
            LogFmt("Failed to get %s", {r});
            return false;
        }
        FilesPosition(static_cast<int64_t>(i + 1));
    }
    LogFmt("Ready", {});
    // True when no path was refused; failed folder creations do not change it.
    return all;
}

// ---------------------------------------------------------------- upload

void TFtpFileUploader::AddFile(const std::u16string& path, const std::u16string& prefix) {
    // The remote name is the prefix plus the last component: "/home/u/a.txt" with prefix "docs/"
    // gives "docs/a.txt". Remote names are relative.
    localFiles_.push_back(path);
    const auto slash = path.rfind(u'/');
    remoteNames_.push_back(prefix + (slash == std::u16string::npos ? path : path.substr(slash + 1)));
}

void TFtpFileUploader::AddLocal(std::u16string path) {
    std::error_code ec;
    // A path is taken as a single file unless is_directory confirms a folder, so a missing or
    // unreadable path goes on to fail at Put.
    if (!fs::is_directory(ToLocalPath(path), ec)) {
        AddFile(path, u"");
        return;
    }
    while (path.size() > 1 && path.back() == u'/') path.pop_back();
    const auto slash = path.rfind(u'/');
    const std::u16string prefix = (slash == std::u16string::npos ? path : path.substr(slash + 1)) + u"/";
    remoteDirs_.push_back(prefix);
    // One slash is put back so WalkLocal can append names directly.
    if (path.back() != u'/') path += u'/';
    const fs::path canonical = fs::canonical(ToLocalPath(path), ec);
    // The top folder is recorded so that a link inside it leading back to it is not walked.
    if (!ec) walked_.insert(canonical);
    WalkLocal(path, prefix);
}

void TFtpFileUploader::WalkLocal(const std::u16string& dir, const std::u16string& prefix) {
    std::error_code ec;
    std::vector<std::u16string> files, folders;
    // The iteration stops at the first error, so a folder that cannot be read adds nothing, and
    // nothing is logged.
    for (fs::directory_iterator it(ToLocalPath(dir), ec), end; !ec && it != end; it.increment(ec)) {
        // Names arrive as bytes and are escaped where they are not UTF-8, so ToLocalPath later
        // finds the same file.
        const std::u16string name = FromNativeName(it->path().filename().string());
        std::error_code e2;
        // is_directory follows links, so a link to a folder is walked like a folder; an entry
        // whose type cannot be read is left out.
        if (it->is_directory(e2)) folders.push_back(name);
        else if (it->is_regular_file(e2)) files.push_back(name);  // no pipes or devices: reading them may never end
    }
    // Plain code-unit order, case-sensitive, so the plan comes out the same each time.
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    for (const auto& f : files) AddFile(dir + f, prefix);
    for (const auto& s : folders) {
        // Only folders are filtered this way; hidden files are uploaded.
        if (s.empty() || s[0] == u'.') continue;  // hidden folders stay home
        // canonical resolves links, so two routes to one folder give the same key in walked_.
        const fs::path canonical = fs::canonical(ToLocalPath(dir + s), ec);
        if (ec || !walked_.insert(canonical).second) continue;  // a link back into the tree
        const std::u16string sub = prefix + s + u"/";
        // Pushed before the recursion, so every folder is listed before its subfolders and MakeDir
        // can create them in order.
        remoteDirs_.push_back(sub);
        WalkLocal(dir + s + u"/", sub);
    }
}

bool TFtpFileUploader::CreateDirectories() {
    if (!remoteDirs_.empty()) LogFmt("Create %s directories", {Utf8ToUtf16(std::to_string(remoteDirs_.size()))});
    for (const auto& d : remoteDirs_) {
        // The first failure ends folder creation with false; later folders are not tried.
        if (!connection_->MakeDir(d)) {
            LogFmt("Failed to create directory \"%s\"", {d});
            return false;
        }
    }
    return true;
}

bool TFtpFileUploader::UploadFiles() {
    const std::size_t n = localFiles_.size();
    FilesMaximum(static_cast<int64_t>(n));
    LogFmt("Start upload of %0:s files", {Utf8ToUtf16(std::to_string(n))});
    for (std::size_t i = 0; i < n; ++i) {
        LogFmt("Put %s", {remoteNames_[i]});
        // The first failed Put ends the upload with false; the files after it are not sent.
        if (!connection_->Put(localFiles_[i], remoteNames_[i])) {
            LogFmt("Failed to put %s", {remoteNames_[i]});
            return false;
        }
        FilesPosition(static_cast<int64_t>(i + 1));
    }
    return true;
}

bool TFtpFileUploader::Upload(const std::u16string& paths) {
    // Cleared before the connection check, so the plan getters reflect this call even when it
    // returns false at once.
    localFiles_.clear();
    remoteDirs_.clear();
    remoteNames_.clear();
    walked_.clear();
    if (!connection_) return false;
    for (const auto& p : SplitLines16(paths)) AddLocal(p);
    (void)CreateDirectories();  // a folder that fails ends folder creation; the files still go
    const bool ok = UploadFiles();
    // Ready is logged whether or not all files went.
    LogFmt("Ready", {});
    return ok;
}

// ---------------------------------------------------------------- delete

bool TFtpFileDeleter::Delete(IFtpFileCollector& collector) {
    if (!connection_) return false;
    bool all = true;
    // Files go first, so folders are empty when their turn comes; a file that fails only makes the
    // result false.
    for (const auto& r : collector.Files()) {
        Log(logDebug, u"Delete " + r);
        if (!connection_->Delete(r)) {
            LogFmt("\"%s\" not deleted", {r});
            all = false;
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(PauseMs));
    auto& dirs = collector.Directories();
    // The ascending order walked backwards removes children before parents: "/a/b" before "/a".
    SortPaths(dirs);
    for (auto it = dirs.rbegin(); it != dirs.rend(); ++it) {
        Log(logDebug, u"Delete " + *it);
        // The first folder that cannot be removed ends the run with false, and the remaining
        // folders stay in place.
        if (!connection_->RemoveDir(*it)) {
            LogFmt("\"%s\" not deleted, aborted", {*it});
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(PauseMs));
    }
    return all;
}

}  // namespace kl

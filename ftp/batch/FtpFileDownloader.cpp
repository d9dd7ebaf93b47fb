#include "ftp/batch/FtpFileDownloader.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "ftp/FtpSimpleLogger.h"
#include "ftp/FtpTranslate.h"
#include "ftp/NativeNames.h"
#include "ftp/batch/PathList.h"

namespace kl {
namespace fs = std::filesystem;

bool TFtpFileDownloader::Inside(const std::u16string& local) const {
    // `local` is TargetDir followed by the remote part; every component of
    // that part must be a plain name, and no existing local link may lead
    // out of the target folder.
    if (local.compare(0, FTargetDir.size(), FTargetDir) != 0) return false;
    const std::u16string rest = local.substr(FTargetDir.size());
    std::size_t i = 0;
    while (i <= rest.size()) {
        auto slash = rest.find(u'/', i);
        if (slash == std::u16string::npos) slash = rest.size();
        const std::u16string part = rest.substr(i, slash - i);
        if (part == u"." || part == u".." || part.find(u'\0') != std::u16string::npos) return false;
        i = slash + 1;
    }
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(ToLocalPath(FTargetDir), ec);
    if (ec) return false;
    const fs::path parent = fs::weakly_canonical(ToLocalPath(local).parent_path(), ec);
    if (ec) return false;
    const auto rel = parent.lexically_relative(base);
    return !rel.empty() && *rel.begin() != "..";
}

bool TFtpFileDownloader::Download(IFtpFileCollector& collector) {
    FStats = {};
    if (!FConnection) return false;
    const std::u16string root = FConnection->CurrentDir();
    SortPaths(collector.Directories());
    bool all = true;
    // The local path of a remote one below the working folder, or nothing
    // (logged) when it would land outside the target folder.
    auto localFor = [&](const std::u16string& r, bool folder) -> std::optional<std::u16string> {
        const bool underRoot =
            root == u"/" || (r.size() > root.size() && r.compare(0, root.size(), root) == 0 && r[root.size()] == u'/');
        const std::u16string l = FTargetDir + (root == u"/" ? r : r.substr(std::min(root.size(), r.size())));
        if (underRoot && Inside(folder ? l + u"/x" : l)) return l;  // a folder is checked by a name inside it
        Log(logWarn, FormatText(Tr("Refusing \"%s\": it would be written outside the target folder"), {r}));
        all = false;
        ++FStats.Failed;
        return std::nullopt;
    };
    for (const auto& f : collector.Directories()) {
        const auto l = localFor(f, true);
        if (!l) continue;
        LogFmt("Create directory \"%s\"", {*l});
        std::error_code ec;
        if (fs::create_directory(ToLocalPath(*l), ec) && !ec)
            Log(logInfo, *l);
        else
            LogFmt("Failed to create directory \"%s\"", {*l});
    }
    const auto& files = collector.Files();
    FilesMaximum(static_cast<int64_t>(files.size()));
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::u16string& r = files[i];
        const auto l = localFor(r, false);
        if (!l) continue;
        std::error_code ec;
        const bool existed = fs::exists(fs::symlink_status(ToLocalPath(*l), ec));
        if (!FConnection->Get(r, *l)) {
            LogError("Failed to get %s", {r});
            ++FStats.Failed;
            return false;
        }
        if (existed) {
            ++FStats.Skipped;
        } else {
            ++FStats.Done;
            const auto size = fs::file_size(ToLocalPath(*l), ec);
            if (!ec) FStats.Bytes += static_cast<int64_t>(size);
        }
        FilesPosition(static_cast<int64_t>(i + 1));
    }
    if (all) LogFmt("Ready", {});
    return all;
}

}  // namespace kl

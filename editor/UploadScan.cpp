/*
 * Finds the files under a folder modified after a local-time stamp, and orders them for the upload
 * list. ScanUploadCandidates walks the tree with TWalk, skipping dot names and symlinked folders,
 * and hands the files to a callback in batches. SortUploadCandidates orders them by name,
 * destination folder, time or size. TUploadScan runs both on a QThread, then posts the sorted
 * files in batches of 200 and a Finished signal to its own thread, each tagged with the caller's
 * generation number; a shared atomic flag lets Stop end the work early.
 */
#include "editor/UploadScan.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <utility>

#include "common/DateTime.h"

namespace kl {

namespace {

namespace fs = std::filesystem;

// The local wall-clock time of a file time, in ms (what the stamp holds).
qint64 LocalMs(const struct timespec& t) {
    // The result of UnixTimeToLocal is scaled by 86,400,000, the milliseconds in a day; the added
    // 1e-6 keeps floor from losing a millisecond when the product lands just below a whole one.
    const double unixSeconds = static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
    return static_cast<qint64>(std::floor(UnixTimeToLocal(unixSeconds) * 86400000.0 + 1e-6));
}

// Stop and Batch refer to the caller's objects and are valid only during ScanUploadCandidates.
struct TWalk {
    qint64 Since;
    const std::atomic<bool>& Stop;
    const std::function<void(std::vector<TUploadCandidate>)>& Batch;
    std::size_t BatchSize;
    std::vector<TUploadCandidate> Pending;

    void Flush() {
        if (!Pending.empty()) Batch(std::exchange(Pending, {}));
    }

    void Folder(const fs::path& dir, const QString& relative) {
        std::error_code ec;
        fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
        // An error ends the listing of that folder quietly; a folder that cannot be opened adds
        // nothing.
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            if (Stop.load(std::memory_order_relaxed)) return;
            const fs::path& path = it->path();
            const std::string name = path.filename().string();
            if (name.empty() || name[0] == '.') continue;  // hidden, and the writer's temporary files
            struct stat own {};
            struct stat target {};
            // lstat tells whether the entry itself is a link and stat follows it; a broken link
            // fails stat and is skipped.
            if (::lstat(path.c_str(), &own) != 0 || ::stat(path.c_str(), &target) != 0) continue;
            const QString qname = QFile::decodeName(name.c_str());
            if (S_ISDIR(target.st_mode)) {
                // Symlinked folders are not entered; the relative path grows with each level, for
                // example "img/icons/".
                if (!S_ISLNK(own.st_mode)) Folder(path, relative + qname + u'/');
                continue;
            }
            if (!S_ISREG(target.st_mode)) continue;
            const qint64 modified = LocalMs(target.st_mtim);
            // Only files strictly newer than the stamp are kept.
            if (modified <= Since) continue;
            Pending.push_back(
                {QFile::decodeName(path.c_str()), relative, modified, static_cast<qint64>(target.st_size)});
            if (Pending.size() >= BatchSize) Flush();
        }
    }
};

}  // namespace

void ScanUploadCandidates(const QString& root, qint64 sinceLocalMs, const std::atomic<bool>& stop,
                          const std::function<void(std::vector<TUploadCandidate>)>& batch, std::size_t batchSize) {
    // A batch size of 0 is treated as 1.
    TWalk walk{sinceLocalMs, stop, batch, batchSize == 0 ? 1 : batchSize, {}};
    walk.Folder(fs::path(QFile::encodeName(QDir::cleanPath(root)).toStdString()), QString());
    // A stopped scan drops its last partial batch.
    if (!stop.load()) walk.Flush();
}

// Text keys leave Number at 0 and number keys leave Text empty, so one comparison serves every
// key.
void SortUploadCandidates(std::vector<TUploadCandidate>& files, TUploadSortKey key, bool descending) {
    // The keys are made once: tens of thousands of paths are compared.
    struct TKeyed {
        QByteArray Text;
        qint64 Number;
        std::size_t Index;
    };
    std::vector<TKeyed> keyed;
    keyed.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        const TUploadCandidate& f = files[i];
        switch (key) {
            case TUploadSortKey::skName:
                keyed.push_back({f.Path.toUtf8(), 0, i});
                break;
            case TUploadSortKey::skDestination:
                keyed.push_back({f.Folder.toUtf8(), 0, i});
                break;
            case TUploadSortKey::skModified:
                keyed.push_back({{}, f.Modified, i});
                break;
            case TUploadSortKey::skSize:
                keyed.push_back({{}, f.Size, i});
                break;
        }
    }
    const auto less = [](const TKeyed& a, const TKeyed& b) {
        return a.Number != b.Number ? a.Number < b.Number : a.Text < b.Text;
    };
    // stable_sort keeps the scan order for equal keys in both directions; names compare as UTF-8
    // bytes, so "B" sorts before "a".
    std::stable_sort(keyed.begin(), keyed.end(),
                     [&](const TKeyed& a, const TKeyed& b) { return descending ? less(b, a) : less(a, b); });
    std::vector<TUploadCandidate> sorted;
    sorted.reserve(files.size());
    for (const TKeyed& k : keyed) sorted.push_back(std::move(files[k.Index]));
    files = std::move(sorted);
}

void TUploadScan::Start(int generation, const QString& root, qint64 sinceLocalMs, TUploadSortKey key, bool descending) {
    // Any earlier scan is stopped and waited for, and each run gets its own flag so the old
    // thread's flag stays set.
    Stop();
    FStop = std::make_shared<std::atomic<bool>>(false);
    auto stop = FStop;
    FThread.reset(QThread::create([this, stop, generation, root, sinceLocalMs, key, descending] {
        std::vector<TUploadCandidate> all;
        ScanUploadCandidates(root, sinceLocalMs, *stop, [&](std::vector<TUploadCandidate> files) {
            all.insert(all.end(), std::make_move_iterator(files.begin()), std::make_move_iterator(files.end()));
        });
        // A stopped scan posts nothing, not even Finished.
        if (stop->load()) return;
        SortUploadCandidates(all, key, descending);
        constexpr std::size_t kBatch = 200;
        for (std::size_t from = 0; from < all.size() && !stop->load(); from += kBatch) {
            std::vector<TUploadCandidate> files(
                std::make_move_iterator(all.begin() + static_cast<std::ptrdiff_t>(from)),
                std::make_move_iterator(all.begin() +
                                        static_cast<std::ptrdiff_t>(std::min(all.size(), from + kBatch))));
            // Queued to this object's thread; dropped there when this object is gone.
            QMetaObject::invokeMethod(
                this, [this, generation, files = std::move(files)] { emit Batch(generation, files); },
                Qt::QueuedConnection);
        }
        if (!stop->load())
            QMetaObject::invokeMethod(
                this, [this, generation] { emit Finished(generation); }, Qt::QueuedConnection);
    }));
    FThread->start();
}

// Sets the flag, then blocks until the thread has ended.
void TUploadScan::Stop() {
    if (FStop) FStop->store(true);
    if (FThread) FThread->wait();
    FThread.reset();
}

}  // namespace kl

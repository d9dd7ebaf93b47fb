// The upload list's scan: walks a project's output folder on a worker
// thread and hands the files changed since the last upload to the GUI
// thread in small batches.
#pragma once

#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace kl {

struct TUploadCandidate {
    QString Path;         // full local path
    QString Folder;       // its folder relative to the project folder: "" or "images/thumbs/"
    qint64 Modified = 0;  // local wall-clock time: whole ms of the TDateTime (days since 1899-12-30)
    qint64 Size = 0;
};

// Walks `root` and calls `batch` with the regular files (links to files
// count) modified later than `sinceLocalMs`, at most `batchSize` at a time.
// Hidden files and folders and links to folders are passed over; FIFOs,
// sockets and devices are never offered (an upload would hang or read
// forever). Stops early when `stop` turns true. Runs on any thread.
void ScanUploadCandidates(const QString& root, qint64 sinceLocalMs, const std::atomic<bool>& stop,
                          const std::function<void(std::vector<TUploadCandidate>)>& batch, std::size_t batchSize = 200);

// The keys the upload list sorts by.
enum class TUploadSortKey { skName, skDestination, skModified, skSize };

// Sorts stably by one key: Name and Destination byte-wise on their UTF-8
// (case matters), Last Modified and Size as numbers.
void SortUploadCandidates(std::vector<TUploadCandidate>& files, TUploadSortKey key, bool descending);

// One scan at a time on its own thread. The files are sorted there by the
// given key, so the list only appends them; batches and the end arrive on
// the thread that owns this object, tagged with the scan's generation; a new
// Start or the destructor stops the running scan and waits for it, so a
// batch of an older generation is what a receiver drops.
class TUploadScan : public QObject {
    Q_OBJECT
public:
    explicit TUploadScan(QObject* parent = nullptr) : QObject(parent) {}
    ~TUploadScan() override { Stop(); }

    void Start(int generation, const QString& root, qint64 sinceLocalMs, TUploadSortKey key = TUploadSortKey::skName,
               bool descending = false);
    void Stop();
    [[nodiscard]] bool Running() const { return FThread && FThread->isRunning(); }

signals:
    void Batch(int generation, const std::vector<kl::TUploadCandidate>& files);
    void Finished(int generation);

private:
    std::unique_ptr<QThread> FThread;
    std::shared_ptr<std::atomic<bool>> FStop;
};

}  // namespace kl

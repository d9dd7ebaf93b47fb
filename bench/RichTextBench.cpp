// Item text load and save: ms per load into a QTextDocument (what an item
// switch costs) and per save, and MB/s, for generated texts of 2 KB, 20 KB
// and 1 MB and for each file of the folders given on the command line.
// Run through bench/richtext.sh (Release build).
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTextDocument>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/GeneratedItemText.h"
#include "editor/richtext/RichTextCodec.h"

namespace {

QByteArray Generated(qsizetype size) {
    return QByteArray::fromStdString(kl::bench::GeneratedItemText(static_cast<std::size_t>(size)));
}

struct TFigures {
    double LoadMs = 0;
    double LayoutMs = 0;  // laying the whole loaded text out at a page width (what showing it costs at most)
    double SaveMs = 0;
};

TFigures Measure(const QByteArray& rtf) {
    // The best of a few runs: what the code costs, not what the machine's neighbours do.
    const int runs = rtf.size() > 500000 ? 3 : rtf.size() > 50000 ? 10 : 50;
    double bestLoad = 1e9, bestLayout = 1e9, bestSave = 1e9;
    for (int r = 0; r < runs; ++r) {
        QTextDocument document;
        QElapsedTimer timer;
        timer.start();
        (void)kl::LoadRtf(rtf, document);
        bestLoad = std::min(bestLoad, timer.nsecsElapsed() / 1e6);
        timer.restart();
        document.setTextWidth(600);
        (void)document.size();
        bestLayout = std::min(bestLayout, timer.nsecsElapsed() / 1e6);
        timer.restart();
        const QByteArray saved = kl::SaveRtf(document);
        bestSave = std::min(bestSave, timer.nsecsElapsed() / 1e6);
    }
    return {bestLoad, bestLayout, bestSave};
}

void Print(const char* name, qsizetype bytes, const TFigures& f) {
    const double mb = bytes / 1e6;
    std::printf("%-40s %8lld B  load %7.2f ms %6.1f MB/s  layout %7.2f ms  save %7.2f ms %6.1f MB/s\n", name,
                static_cast<long long>(bytes), f.LoadMs, mb / (f.LoadMs / 1000), f.LayoutMs, f.SaveMs,
                mb / (f.SaveMs / 1000));
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Font fallback notes of the offscreen platform are not figures.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    for (const qsizetype size : {qsizetype(2000), qsizetype(20000), qsizetype(200000), qsizetype(1000000)}) {
        const QByteArray rtf = Generated(size);
        const QByteArray name = "generated " + QByteArray::number(size / 1000) + " KB";
        Print(name.constData(), rtf.size(), Measure(rtf));
        std::fflush(stdout);
    }
    double totalLoad = 0, totalLayout = 0, totalSave = 0;
    qsizetype totalBytes = 0;
    int files = 0;
    for (int a = 1; a < argc; ++a) {
        const QDir folder(QString::fromLocal8Bit(argv[a]));
        for (const QString& entry : folder.entryList({QStringLiteral("*.rtf")}, QDir::Files, QDir::Name)) {
            QFile file(folder.filePath(entry));
            if (!file.open(QIODevice::ReadOnly)) continue;
            const QByteArray rtf = file.readAll();
            const TFigures f = Measure(rtf);
            Print(entry.left(40).toLocal8Bit().constData(), rtf.size(), f);
            totalLoad += f.LoadMs;
            totalLayout += f.LayoutMs;
            totalSave += f.SaveMs;
            totalBytes += rtf.size();
            ++files;
        }
    }
    if (files > 0)
        Print(QByteArray("corpus, " + QByteArray::number(files) + " files").constData(), totalBytes,
              {totalLoad, totalLayout, totalSave});
    return 0;
}

/*
 * Runs the builder as a child process with the project id and output folder as its arguments, and
 * spins a local event loop until the process ends so the editor keeps handling events meanwhile.
 * Standard output and error are gathered through readyRead signals into capped strings, then read
 * once more at the end. Stop, called from an event handled inside that loop, kills the process
 * through FProcess, which points at it only while Run is going on.
 */
#include "editor/BuildRunner.h"

#include <QDir>
#include <QEventLoop>
#include <QProcess>

namespace kl {
namespace {

// A builder that writes without end must not fill the memory.
constexpr qsizetype kKeptOutput = 64 * 1024;

// Keeps only the newest kKeptOutput characters (UTF-16 units, not bytes): 60 K held plus 10 K new
// leaves the last 65,536.
void AppendCapped(QString& text, const QByteArray& more) {
    text += QString::fromLocal8Bit(more);
    if (text.size() > kKeptOutput) text = text.right(kKeptOutput);
}

}  // namespace

TBuildRunner::TBuildRunner(const std::filesystem::path& programFolder, QObject* parent)
    : QObject(parent),
      FProgram(QDir(QString::fromStdString(programFolder.string())).filePath(QStringLiteral("LoomzBuilder"))) {}

TBuildResult TBuildRunner::Run(int32_t projectId, const QString& folder) {
    TBuildResult result;
    QProcess process;
    process.setProgram(FProgram);
    process.setArguments({QString::number(projectId), folder});
    // With no standard input, a builder that reads input gets end-of-file at once instead of
    // waiting.
    process.setStandardInputFile(QProcess::nullDevice());
    if (!FEnvironment.empty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : FEnvironment)
            environment.insert(QString::fromStdString(name), QString::fromStdString(value));
        process.setProcessEnvironment(environment);
    }
    // The lambdas capture `result` and `process` by reference; this holds because the loop runs
    // inside this call and `process` is destroyed with its connections on return.
    connect(&process, &QProcess::readyReadStandardOutput, this,
            [&] { AppendCapped(result.Output, process.readAllStandardOutput()); });
    connect(&process, &QProcess::readyReadStandardError, this,
            [&] { AppendCapped(result.Errors, process.readAllStandardError()); });
    QEventLoop loop;
    connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) loop.quit();
    });
    FStopRequested = false;
    FProcess = &process;
    process.start();
    // If start failed at once, quit has already been called before exec, and exec would never
    // return.
    if (process.state() != QProcess::NotRunning) loop.exec();
    result.Started = process.error() != QProcess::FailedToStart;
    if (result.Started) {
        process.waitForFinished(-1);
        AppendCapped(result.Output, process.readAllStandardOutput());
        AppendCapped(result.Errors, process.readAllStandardError());
        // A crash gives -1, since its exit code means nothing.
        result.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.Succeeded = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    } else {
        result.StartError = process.errorString();
    }
    // Cleared before returning, so Running is false and Stop does nothing afterwards.
    FProcess = nullptr;
    result.Stopped = FStopRequested;
    return result;
}

void TBuildRunner::Stop() {
    if (!FProcess) return;
    FStopRequested = true;
    FProcess->kill();
}

}  // namespace kl

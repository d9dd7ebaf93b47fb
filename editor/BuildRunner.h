// TBuildRunner: one run of LoomzBuilder from the program folder. It waits
// for the builder with the event loop running, so the windows stay usable
// meanwhile, and keeps what the builder wrote. No widgets: the caller says
// what the user sees.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

class QProcess;

namespace kl {

// What one run of the builder did.
struct TBuildResult {
    bool Started = false;
    bool Succeeded = false;  // started, ended normally with status 0
    bool Stopped = false;    // the user stopped it
    int ExitCode = -1;
    QString Output;      // standard output (the last 64 KiB)
    QString Errors;      // standard error (the last 64 KiB)
    QString StartError;  // why it could not be started (empty when it was)
};

class TBuildRunner : public QObject {
    Q_OBJECT
public:
    // The builder is `programFolder`/LoomzBuilder.
    explicit TBuildRunner(const std::filesystem::path& programFolder, QObject* parent = nullptr);

    // Variables set in the builder's environment on top of the editor's own
    // (the connection of a server database; nothing for the embedded file).
    void SetEnvironment(std::vector<std::pair<std::string, std::string>> variables) {
        FEnvironment = std::move(variables);
    }

    // Full path of the builder program.
    [[nodiscard]] const QString& Program() const { return FProgram; }

    // Runs the builder for project `projectId` into `folder` (the arguments
    // it takes) and returns when it has ended, running the event loop until
    // then. Must not be called while a run is going on.
    TBuildResult Run(int32_t projectId, const QString& folder);
    // A run is going on (the builder process exists).
    [[nodiscard]] bool Running() const { return FProcess != nullptr; }
    // Ends the running builder at once; its result says Stopped. Nothing
    // when no run is going on.
    void Stop();
    [[nodiscard]] bool StopRequested() const { return FStopRequested; }

private:
    QString FProgram;
    std::vector<std::pair<std::string, std::string>> FEnvironment;
    QProcess* FProcess = nullptr;  // the running builder, during Run
    bool FStopRequested = false;
};

}  // namespace kl

#include "ftp/gui/FtpPassword.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QTimer>
#include <memory>

namespace kl {

namespace {

// One entry per user: the editor keeps one FTP account, as the file does.
const QString kService = QStringLiteral("KestLoomz");
const QString kKey = QStringLiteral("FTP/Password");

struct TJobResult {
    bool Finished = false;
    QKeychain::Error Error = QKeychain::OtherError;
    QString ErrorText;
    QString Text;
};

// Runs `job` (owned by the keyring library from here: it deletes itself
// once finished, also after we stopped waiting) and waits for it.
TJobResult RunJob(QKeychain::Job* job, int timeoutMs) {
    auto result = std::make_shared<TJobResult>();
    QEventLoop loop;
    job->setAutoDelete(true);
    job->setKey(kKey);
    QObject::connect(job, &QKeychain::Job::finished, &loop, [result, &loop](QKeychain::Job* done) {
        result->Finished = true;
        result->Error = done->error();
        result->ErrorText = done->errorString();
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done)) result->Text = read->textData();
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job->start();
    if (!result->Finished) loop.exec(QEventLoop::ExcludeUserInputEvents);
    // A job still running may finish later: it deletes itself, and the
    // connection to this loop goes with the loop.
    if (!result->Finished) result->ErrorText = QStringLiteral("The keyring did not answer.");
    return *result;
}

bool WriteFile(const TFtpSettings& settings, bool passwordInFile) {
    if (passwordInFile) return WriteFtpSettings(settings);
    TFtpSettings rest = settings;
    rest.Password.clear();
    return WriteFtpSettings(rest) && RemoveSetting(QStringLiteral("FTP"), QStringLiteral("Password"));
}

}  // namespace

TStoredPassword ReadFtpPassword(int timeoutMs) {
    const TJobResult read = RunJob(new QKeychain::ReadPasswordJob(kService), timeoutMs);
    TStoredPassword stored;
    stored.KeyringAnswers =
        read.Finished && (read.Error == QKeychain::NoError || read.Error == QKeychain::EntryNotFound);
    if (stored.KeyringAnswers && read.Error == QKeychain::NoError) {
        stored.Password = read.Text;
        return stored;
    }
    if (!stored.KeyringAnswers) stored.KeyringError = read.ErrorText;
    stored.Password = ReadSetting(QStringLiteral("FTP"), QStringLiteral("Password"));
    return stored;
}

TPasswordPlace SaveFtpSettings(const TFtpSettings& settings, int timeoutMs) {
    TJobResult stored;
    if (settings.Password.isEmpty()) {
        stored = RunJob(new QKeychain::DeletePasswordJob(kService), timeoutMs);
        if (stored.Error == QKeychain::EntryNotFound) stored.Error = QKeychain::NoError;
    } else {
        auto* job = new QKeychain::WritePasswordJob(kService);
        job->setTextData(settings.Password);
        stored = RunJob(job, timeoutMs);
    }
    const bool inKeyring = stored.Finished && stored.Error == QKeychain::NoError;
    if (!WriteFile(settings, !inKeyring)) return TPasswordPlace::ppNowhere;
    return inKeyring ? TPasswordPlace::ppKeyring : TPasswordPlace::ppFile;
}

}  // namespace kl

// TFtpFileDownloader: fetches a collected batch of remote files and folders
// into a local target folder.
#pragma once

#include <string>

#include "ftp/batch/FtpFileTransporter.h"

namespace kl {

// Files land below TargetDir only: a remote path that would resolve outside
// it (through "..", or a local link) is refused with a log line and skipped.
class TFtpFileDownloader : public TFtpFileTransporter, public IFtpFileDownloader {
public:
    bool Download(IFtpFileCollector& collector) override;
    [[nodiscard]] std::u16string GetTargetDir() const override { return FTargetDir; }
    void SetTargetDir(const std::u16string& dir) override { FTargetDir = dir; }

    // An existing local file is fetched again when the remote one differs in
    // size or time (default: existing files are kept). Fetched files take
    // the remote time, so an unchanged file is seen as such next time.
    bool Update = false;

private:
    [[nodiscard]] bool Inside(const std::u16string& local) const;
    std::u16string FTargetDir;
};

}  // namespace kl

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

private:
    [[nodiscard]] bool Inside(const std::u16string& local) const;
    std::u16string FTargetDir;
};

}  // namespace kl

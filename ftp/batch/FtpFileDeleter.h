// TFtpFileDeleter: removes a collected batch of remote files and folders.
#pragma once

#include "ftp/batch/FtpFileTransporter.h"

namespace kl {

// Files first (one that stays is skipped), then the folders, deepest first
// (one that stays ends the batch).
class TFtpFileDeleter : public TFtpFileTransporter, public IFtpFileDeleter {
public:
    bool Delete(IFtpFileCollector& collector) override;
    int PauseMs = 200;  // paces the requests to the server
};

}  // namespace kl

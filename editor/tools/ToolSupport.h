// What the screenshot tools and the benchmarks share: a temporary program
// root with the demo project, the main window shown as they look at it, and
// a picture saved with its name reported.
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <filesystem>
#include <memory>
#include <string>

class QPixmap;

namespace kl {
class TMainForm;
}

namespace kl::tools {

// A temporary program root laid out as installed: bin/ beside
// db/KestLoomz.gdb, which holds the demo project. Throws when the database
// cannot be created.
class TDemoRoot {
public:
    TDemoRoot();
    [[nodiscard]] std::string Path() const { return FDir.path().toStdString(); }
    [[nodiscard]] std::string BinFolder() const { return Path() + "/bin/"; }
    [[nodiscard]] const std::filesystem::path& Database() const { return FDatabase; }

private:
    QTemporaryDir FDir;
    std::filesystem::path FDatabase;
};

// A new demo root, or null after writing why it could not be made to std::cerr.
std::unique_ptr<TDemoRoot> MakeDemoRoot();

// Shows the main window at the given size, without the tips, and lets it settle.
void ShowMainWindow(TMainForm& window, int width, int height);

// Saves the picture and names the file on stdout; false, and a message on
// stderr, when it cannot be written.
bool SavePicture(const QPixmap& picture, const QString& file);

}  // namespace kl::tools

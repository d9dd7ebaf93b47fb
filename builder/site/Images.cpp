/*
 * Maps image files in a folder to placeholders and replaces those placeholders with img tags.
 * AddFolder lists the folder's non-directory entries in name order and converts each name from
 * UTF-8 to Windows-1252 for display while keeping the file-system path. Replace then swaps each
 * "%name%" that occurs with exact case for the tag ImgTag builds.
 */
#include "builder/site/Images.h"

#include <dirent.h>

#include <algorithm>
#include <filesystem>

#include "builder/site/Placeholders.h"
#include "common/Cp1252.h"

namespace kl {

std::string ImgTag(const TFileData& file) {
    const std::string name = XmlEncode(ExtractFileName(file.FileName()));
    std::string tag = "<img src=\"images/" + name + "\" border=\"0\" ";
    // Only GIF images get width and height attributes.
    if (LowerExtension(file.FileName()) == ".gif") {
        tag += "width=\"" + std::to_string(file.Width) + "\" height=\"" + std::to_string(file.Height) + "\" ";
    }
    return tag + "alt=\"" + name + "\" />";
}

void TImageCollection::AddFolder(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    // A folder that cannot be opened adds nothing.
    if (!dir) return;
    // Directory order is whatever the file system gives; sort by name so a
    // build is reproducible.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        // The folder and the name are joined without a separator, so `folder` must end with one.
        const std::string path = folder + name;
        std::error_code ec;
        // With an error_code, is_directory does not throw. It returns false on failure, so such an
        // entry is added.
        if (std::filesystem::is_directory(path, ec)) continue;
        auto data = std::make_unique<TFileData>();
        const std::string display = Utf8ToCp1252(name);
        data->SetFileSystemName(Utf8ToCp1252(folder) + display, path);
        Add(display, std::move(data));
    }
}

void TImageCollection::Add(std::string name, std::unique_ptr<TFileData> file) {
    FItems.emplace_back(std::move(name), std::move(file));
}

std::string TImageCollection::Replace(std::string text) const {
    for (const auto& [name, file] : FItems) {
        const std::string placeholder = "%" + name + "%";
        // Images are tried in the order they were added. The test uses exact case, while the
        // replacement ignores case.
        if (text.find(placeholder) != std::string::npos) ReplaceNoCase(text, placeholder, ImgTag(*file));
    }
    return text;
}

}  // namespace kl

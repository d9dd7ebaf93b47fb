// The images of a project's "images" folder and the image placeholders
// ("%" + file name + "%") that become img elements.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "builder/model/WebFile.h"

namespace kl {

// The img element of an image: src "images/" + name, border 0, width and
// height for ".gif" files, alt = name. Attribute values are escaped.
[[nodiscard]] std::string ImgTag(const TFileData& file);

// (file name, facts) pairs in folder-listing order.
class TImageCollection {
public:
    // Adds every non-folder entry of `folder` (a missing folder adds nothing).
    // Names are kept as Windows-1252 text so that placeholders in pages match.
    // Throws EKestError when a ".gif" file cannot be opened.
    void AddFolder(const std::string& folder);
    // Adds one image (takes ownership).
    void Add(std::string name, std::unique_ptr<TFileData> file);

    // For each image in order: when "%" + name + "%" occurs with exact case,
    // every occurrence (case ignored) becomes its ImgTag.
    [[nodiscard]] std::string Replace(std::string text) const;

    [[nodiscard]] std::size_t Count() const noexcept { return FItems.size(); }
    [[nodiscard]] const TFileData& File(std::size_t i) const { return *FItems.at(i).second; }
    [[nodiscard]] const std::string& Name(std::size_t i) const { return FItems.at(i).first; }
    void Clear() noexcept { FItems.clear(); }

private:
    std::vector<std::pair<std::string, std::unique_ptr<TFileData>>> FItems;
};

}  // namespace kl

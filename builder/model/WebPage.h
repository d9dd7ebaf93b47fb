// Web pages: one output file each.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace kl {

class TWebPage {
public:
    int32_t Id = 0;
    std::string Title;
    std::string Name;      // PAGE_NAME; after the build the page file's full path
    std::string Body;      // trimmed
    std::string Keywords;
    std::string Abstract;
    std::string HeadTags;  // trimmed
    bool IsHomePage = false;
    // Filled by the build.
    std::string Header;
    std::string Footer;
    std::string Output;
};

// Owns its pages, in load order.
class TWebPageCollection {
public:
    // Appends the page; the collection owns it. Returns it.
    TWebPage& Add(std::unique_ptr<TWebPage> page);
    // First page with this id; throws EKestError("Assertion fehlges") when none.
    [[nodiscard]] TWebPage& ById(int32_t id) const;

    [[nodiscard]] std::size_t Count() const noexcept { return FItems.size(); }
    [[nodiscard]] TWebPage& operator[](std::size_t i) const { return *FItems[i]; }
    void Clear() noexcept;

private:
    std::vector<std::unique_ptr<TWebPage>> FItems;
    std::unordered_map<int32_t, TWebPage*> FById;  // first page per id
};

// True when `name` is a plain file name that stays inside the output folder:
// not empty, not absolute, no "/", "\", ".." or character 0.
[[nodiscard]] bool IsSafePageName(const std::string& name) noexcept;

}  // namespace kl

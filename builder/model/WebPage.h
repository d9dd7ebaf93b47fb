// Web pages: one output file each.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "builder/model/OwningList.h"

namespace kl {

class TWebPage {
public:
    int32_t Id = 0;
    std::string Title;
    std::string Name;      // PAGE_NAME: the file name, and the link target of the page on the site
    std::string FilePath;  // where the build wrote the page (file-system form); empty before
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
class TWebPageCollection : public TOwningList<TWebPage, int32_t> {
public:
    // Appends the page; the collection owns it. Returns it.
    TWebPage& Add(std::unique_ptr<TWebPage> page) {
        const int32_t id = page->Id;  // read before the pointer is handed over
        return TOwningList::Add(id, std::move(page));
    }
    // First page with this id; throws EKestError("Assertion fehlges") when none.
    [[nodiscard]] TWebPage& ById(int32_t id) const { return Get(id); }
};

// True when `name` is a plain file name that stays inside the output folder:
// not empty, not absolute, no "/", "\", "..", control characters, "<", ">"
// or a double quote.
[[nodiscard]] bool IsSafePageName(const std::string& name) noexcept;

}  // namespace kl

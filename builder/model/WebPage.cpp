#include "builder/model/WebPage.h"

#include "common/KestError.h"

namespace kl {

TWebPage& TWebPageCollection::Add(std::unique_ptr<TWebPage> page) {
    TWebPage& ref = *page;
    FById.emplace(ref.Id, &ref);
    FItems.push_back(std::move(page));
    return ref;
}

TWebPage& TWebPageCollection::ById(int32_t id) const {
    const auto it = FById.find(id);
    if (it == FById.end()) throw EKestError("Assertion fehlges");
    return *it->second;
}

void TWebPageCollection::Clear() noexcept {
    FById.clear();
    FItems.clear();
}

bool IsSafePageName(const std::string& name) noexcept {
    if (name.empty()) return false;
    if (name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) return false;
    if (name.find("..") != std::string::npos) return false;
    if (name == ".") return false;
    // "C:" style drive prefixes would be a path on the editor's side.
    if (name.size() >= 2 && name[1] == ':') return false;
    return true;
}

}  // namespace kl

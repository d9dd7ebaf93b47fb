#include "builder/model/WebPage.h"

#include "common/KestError.h"

namespace kl {

bool IsSafePageName(const std::string& name) noexcept {
    if (name.empty()) return false;
    if (name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) return false;
    if (name.find("..") != std::string::npos) return false;
    // The name is also a link target in attributes and text of every page.
    for (const char ch : name) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 32 || b == 127 || ch == '<' || ch == '>' || ch == '"') return false;
    }
    if (name == ".") return false;
    // "C:" style drive prefixes would be a path on the editor's side.
    if (name.size() >= 2 && name[1] == ':') return false;
    return true;
}

}  // namespace kl

// Web templates: a header, a body expanded once per item, a footer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "builder/model/OwningList.h"
#include "common/StringList.h"

namespace kl {

struct TWebData;

class TWebTemplate {
public:
    std::string Name;
    std::string Header;
    std::string Body;
    std::string Footer;
    // Turns a database text into markup (the factory's ConvertText: RTF
    // through the converter, other text through HtmlEncode). Must be set
    // before ApplyTemplate.
    std::function<std::string(const std::string& text)> OnConvertText;
    // Result of the last ApplyTemplate.
    std::string Output;

    // Expands Body for one item into Output: "%ANCHOR%", "%NAME%", ...,
    // "%LINKTITLE%" in their fixed order, each replaced everywhere (case
    // ignored), later steps seeing what earlier ones inserted. The file
    // placeholders are left alone when the item has no file; "%HOME%" needs
    // `collection` with a page.
    void ApplyTemplate(const TWebData& data, const TWebData* collection, const std::string& linkTitle);
};

// Owns the templates, in load order, keyed by the id's decimal text.
class TWebTemplateCollection : public TOwningList<TWebTemplate, std::string> {
public:
    TWebTemplate& Add(const std::string& key, std::unique_ptr<TWebTemplate> tmpl);
    // First template whose key equals `key` (ASCII case ignored); throws
    // EKestError("Assertion fehlges") when none.
    [[nodiscard]] TWebTemplate& ByKey(const std::string& key) const { return Get(AsciiUpper(key)); }
    // First template whose Name equals `name` exactly, or nullptr.
    [[nodiscard]] TWebTemplate* FindByName(const std::string& name) const;
    // Removes every occurrence (case ignored) of each template name that
    // begins with "%", templates in load order.
    [[nodiscard]] std::string RemoveTemplateNames(std::string text) const;

    void Clear() noexcept;

private:
    std::unordered_map<std::string, TWebTemplate*> FByName;
};

}  // namespace kl

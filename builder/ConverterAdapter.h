// The builder's view of the RTF converter component TKWQuenbyXHTML.
#pragma once

#include <string>

#include "builder/BuilderInterfaces.h"

namespace kl {

class TKWQuenbyXHTML;

// Forwards the build's requests to a converter the caller owns.
class TQuenbyBuilderConverter : public IBuilderConverter {
public:
    // Listens to the converter's log for the failures of each conversion.
    explicit TQuenbyBuilderConverter(TKWQuenbyXHTML& converter);

    void SetHyperlinkList(const std::string& text) override;
    [[nodiscard]] std::string Convert(const std::string& rtf) override;
    [[nodiscard]] std::string LastConvertError() const override { return FLastError; }
    void SetPageHead(const std::string& title, const std::string& headTags, const std::string& description,
                     const std::string& keywords) override;
    [[nodiscard]] std::string HeadText() override;
    [[nodiscard]] std::string FootText() override;

private:
    TKWQuenbyXHTML& FConverter;
    std::string FLastError;
};

// Sets the options the builder converts with: XHTML 1.0 Transitional,
// hyperlinks through the hyperlink list only, tables and lists as such,
// headings from h2 (the page has the h1), notes at the end of each item,
// every font of a Mac font table, body
// fragments without head, and the default font Arial,Helvetica,sans-serif at
// 10 points as one rule.
void ConfigureBuilderConverter(TKWQuenbyXHTML& converter);

}  // namespace kl

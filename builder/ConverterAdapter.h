// The builder's view of the RTF converter component TKWQuenbyXHTML.
#pragma once

#include "builder/BuilderInterfaces.h"

namespace kl {

class TKWQuenbyXHTML;

// Forwards the build's requests to a converter the caller owns.
class TQuenbyBuilderConverter : public IBuilderConverter {
public:
    explicit TQuenbyBuilderConverter(TKWQuenbyXHTML& converter) : FConverter(converter) {}

    void SetHyperlinkList(const std::string& text) override;
    [[nodiscard]] std::string Convert(const std::string& rtf) override;
    void SetPageHead(const std::string& title, const std::string& headTags, const std::string& description,
                     const std::string& keywords) override;
    [[nodiscard]] std::string HeadText() override;
    [[nodiscard]] std::string FootText() override;

private:
    TKWQuenbyXHTML& FConverter;
};

// Sets the options the builder converts with: XHTML 1.0 Transitional,
// hyperlinks through the hyperlink list only, body fragments without head,
// and the default font Arial,Helvetica,sans-serif at 10 points as one rule.
void ConfigureBuilderConverter(TKWQuenbyXHTML& converter);

}  // namespace kl

// The builder's view of the RTF converter component TKWQuenbyXHTML.
#pragma once

#include <string>

#include "builder/BuilderInterfaces.h"
#include "converter/BuilderSettings.h"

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

}  // namespace kl

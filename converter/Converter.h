// The public converter classes. Callers create TKWQuenbyXHTML, set its
// options and call Convert per rich text and HeadText/FootText per page.
#pragma once

#include "converter/Conversion.h"

namespace kl {

class TCustomQuenby : public TQxMain {
public:
    using TQxMain::TQxMain;
    [[nodiscard]] std::string ClassName() const override { return "TCustomQuenby"; }
};

class TKWQuenbyXHTML : public TCustomQuenby {
public:
    using TCustomQuenby::TCustomQuenby;
    [[nodiscard]] std::string ClassName() const override { return "TKWQuenbyXHTML"; }
};

}  // namespace kl

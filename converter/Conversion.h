// The conversion run: RTF in, body (optionally wrapped in head and foot) out.
// HeadText and FootText are defined in html/HeadAndFoot.cpp.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "converter/ConverterBase.h"

namespace kl {

class TQxMain : public TQxBase {
public:
    using TQxBase::TQxBase;
    [[nodiscard]] std::string ClassName() const override { return "TQxMain"; }

    // OnBeforeConvert, DoConvert, OnAfterConvert. Never throws a conversion
    // failure: it is logged at logError and the text so far is returned.
    [[nodiscard]] std::string Convert(std::string_view rtf);
    // Convert for a caller that writes the text out: it goes to `sink` in
    // pieces as it is made, head first, and is never held whole.
    void Convert(std::string_view rtf, const std::function<void(std::string_view)>& sink);
    // The run itself (see Convert).
    [[nodiscard]] std::string DoConvert(std::string_view rtf);
    // The run, its text to `sink` (not null) in pieces: the head first, the
    // body once the RTF is read (a reading failure gives nothing), the foot.
    void DoConvert(std::string_view rtf, const std::function<void(std::string_view)>& sink);
    // Everything before the body: declaration, DOCTYPE, html, head, body
    // start tag; each line ends in CR LF. Head values are escaped.
    [[nodiscard]] std::string HeadText();
    // "  </body>" CR LF "</html>", no final line break.
    [[nodiscard]] std::string FootText() const;

private:
    // The run, its text to `sink`. With `holdBody` the text written while
    // the RTF is read is held back until the reading is done, so a reading
    // failure sends nothing; without, it goes to `sink` at once. False when
    // the reading failed (or never began: no RTF header).
    bool Run(std::string_view rtf, const std::function<void(std::string_view)>& sink, bool holdBody);
};

}  // namespace kl

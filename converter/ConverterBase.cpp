/*
 * Implements the parts of the converter base that are not inline: the initial option values, the
 * document type switch, the guard on the picture adapter, filtered logging and font name
 * replacement.
 */
#include "converter/ConverterBase.h"

#include "common/KestError.h"

namespace kl {

// Four default font replacements. The translator starts with XHTML 1.0 Strict, matching the
// initial FDocumentType.
TQxBase::TQxBase(TObject* owner)
    : FOwner(owner),
      FReplaceFonts{"Arial=Arial,Helvetica,sans-serif", "Courier=Courier,monospace", "Symbol=Symbol",
                    "Times=Times,serif"},
      FOptionsHead(std::make_unique<TQxOptionsHead>(this)),
      FOptionsOptimize(std::make_unique<TQxOptionsOptimize>(this)),
      FTranslator(CreateTranslator(dtXHTML_10_Strict)),
      FFormatter(std::make_shared<TQxFormatter>()) {}

TQxBase::~TQxBase() = default;

void TQxBase::SetDebugMode(bool v) {
    if (v) throw EKestError("Please compile with symbol QX_DEBUG first");
}

void TQxBase::SetDocumentType(TDocumentType v) {
    if (v == FDocumentType) return;
    auto translator = CreateTranslator(v);
    // When no translator can be made for the type, the type and the translator both stay as they
    // were.
    if (!translator) return;
    FDocumentType = v;
    FTranslator = std::move(translator);
}

void TQxBase::SetOptionsHead(std::unique_ptr<TQxOptionsHead> v) {
    if (v) FOptionsHead = std::move(v);
}

void TQxBase::SetOptionsOptimize(std::unique_ptr<TQxOptionsOptimize> v) {
    if (v) FOptionsOptimize = std::move(v);
}

std::shared_ptr<IQxPictureAdapter> TQxBase::PictureAdapter() const {
    // The adapter may stay empty while pictures are not converted.
    if (FConvertPictures && !FPictureAdapter) throw EKestError("Property TQxBase.PictureAdapter is not assigned");
    return FPictureAdapter;
}

void TQxBase::LogMessage(TLogLevel level, std::string_view text) {
    if (OnLog && level >= FLogLevel) OnLog(this, level, std::string(text));
}

void TQxBase::ReplaceFontName(std::string& name) {
    if (OnReplaceFont) {
        OnReplaceFont(this, name);
        return;
    }
    // Each line is checked against the name as it stands after earlier replacements. Example:
    // "Arial Black" matches the prefix "Arial" and becomes "Arial,Helvetica,sans-serif".
    for (std::size_t i = 0; i < FReplaceFonts.Count(); ++i) {
        const std::string prefix = FReplaceFonts.Name(i);
        // A line with an empty name is skipped; otherwise it would match every font.
        if (!prefix.empty() && name.compare(0, prefix.size(), prefix) == 0) name = FReplaceFonts.ValueFromIndex(i);
    }
}

}  // namespace kl

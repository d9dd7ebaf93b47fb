#include "converter/ConverterBase.h"

#include "common/KestError.h"

namespace kl {

TQxBase::TQxBase(TObject* owner)
    : owner_(owner),
      replaceFonts_{"Arial=Arial,Helvetica,sans-serif", "Courier=Courier,monospace",
                    "Symbol=Symbol", "Times=Times,serif"},
      optionsHead_(std::make_unique<TQxOptionsHead>(this)),
      optionsOptimize_(std::make_unique<TQxOptionsOptimize>(this)),
      translator_(CreateTranslator(dtXHTML_10_Strict)),
      formatter_(std::make_shared<TQxFormatter>()) {}

TQxBase::~TQxBase() = default;

void TQxBase::SetDebugMode(bool v) {
    if (v) throw EKestError("Please compile with symbol QX_DEBUG first");
}

void TQxBase::SetDocumentType(TDocumentType v) {
    if (v == documentType_) return;
    auto translator = CreateTranslator(v);
    if (!translator) return;
    documentType_ = v;
    translator_ = std::move(translator);
}

void TQxBase::SetOptionsHead(std::unique_ptr<TQxOptionsHead> v) {
    if (v) optionsHead_ = std::move(v);
}

void TQxBase::SetOptionsOptimize(std::unique_ptr<TQxOptionsOptimize> v) {
    if (v) optionsOptimize_ = std::move(v);
}

std::shared_ptr<IQxPictureAdapter> TQxBase::PictureAdapter() const {
    if (convertPictures_ && !pictureAdapter_)
        throw EKestError("Property TQxBase.PictureAdapter is not assigned");
    return pictureAdapter_;
}

void TQxBase::LogMessage(TLogLevel level, std::string_view text) {
    if (OnLog && level >= logLevel_) OnLog(this, level, std::string(text));
}

void TQxBase::ReplaceFontName(std::string& name) {
    if (OnReplaceFont) {
        OnReplaceFont(this, name);
        return;
    }
    for (std::size_t i = 0; i < replaceFonts_.Count(); ++i) {
        const std::string prefix = replaceFonts_.Name(i);
        if (!prefix.empty() && name.compare(0, prefix.size(), prefix) == 0)
            name = replaceFonts_.ValueFromIndex(i);
    }
}

}  // namespace kl

#include "converter/Conversion.h"

#include <exception>
#include <new>
#include <vector>

#include "converter/document/DocumentBuilder.h"
#include "converter/html/BodyWriter.h"
#include "converter/rtf/RtfReader.h"

namespace kl {
namespace {

// "No RTF header found" and where the text went wrong.
std::string MissingHeaderMessage(std::string_view text) {
    std::string message = "No RTF header found: ";
    if (text.empty()) return message + "the text is empty";
    if (const auto at = text.find("{\\rtf"); at != std::string_view::npos && at < 1024)
        return message + "\"{\\rtf\" comes at byte " + std::to_string(at) + ", not at the start";
    std::string start;
    for (const char c : text.substr(0, 12)) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 32 && b < 127 && b != '"') {
            start += c;
        } else {
            static const char kHex[] = "0123456789ABCDEF";
            start += "\\x";
            start += kHex[b >> 4];
            start += kHex[b & 15];
        }
    }
    return message + "the text starts with \"" + start + "\" at byte 0, not with \"{\\rtf\"";
}

}  // namespace

std::string TQxMain::Convert(std::string_view rtf) {
    if (OnBeforeConvert) OnBeforeConvert(this);
    std::string result = DoConvert(rtf);
    if (OnAfterConvert) OnAfterConvert(this);
    return result;
}

void TQxMain::Convert(std::string_view rtf, const std::function<void(std::string_view)>& sink) {
    if (OnBeforeConvert) OnBeforeConvert(this);
    if (sink)
        DoConvert(rtf, sink);
    else
        (void)DoConvert(rtf);
    if (OnAfterConvert) OnAfterConvert(this);
}

std::string TQxMain::DoConvert(std::string_view rtf) {
    // Made as a streamed text is: the document holds only the paragraphs
    // not final yet, so a long text costs the same per byte as a short one
    // and never has its whole tree in memory beside its text. Markup is
    // several times the RTF of a heavily formatted text: room for that is
    // taken at once (pages come only as they are written).
    std::string text;
    try {
        text.reserve(rtf.size() * 6);
    } catch (const std::bad_alloc&) {
        // Only a hint: the text grows as it must.
    }
    if (!Run(
            rtf, [&text](std::string_view piece) { text.append(piece); }, false))
        text.clear();
    // Room taken for a text that came out much shorter is given back:
    // callers keep many converted items.
    if (text.capacity() > 2 * text.size() + 4096) text.shrink_to_fit();
    return text;
}

void TQxMain::DoConvert(std::string_view rtf, const std::function<void(std::string_view)>& sink) {
    (void)Run(rtf, sink, true);
}

bool TQxMain::Run(std::string_view rtf, const std::function<void(std::string_view)>& sink, bool holdBody) {
    LogMessage(logDebug, "TCustomQuenby.DoConvert " + std::to_string(static_cast<int>(LogLevel())));
    SetAborted(false);
    CountConversion();
    if (!rtf.starts_with("{\\rtf")) {
        LogMessage(logError, MissingHeaderMessage(rtf));
        return false;
    }
    bool read = false;
    try {
        auto builder = std::make_shared<TQxWriter>(*this);
        Translator().SetParagraphDefaults("<p" + ClassAttribute("p"), EncodeAttribute(ElementStyles().Value("p")));
        Translator().SetFontSizeScale(FontSizeScale());
        const bool wrap = !ConvertToPlainText() && OptionsHead().AddOuterHTML();
        TQxOutputWriter writer(*this);
        // The head goes first, so the text is made in place, never copied
        // to put it in front.
        if (wrap) writer.SetPrefix(HeadText());
        writer.SetReleaseRuns(true);
        writer.SetDocument(builder->GetDocument());
        writer.SetEmptyParagraphsAsLineBreaks(ConvertEmptyParagraphs() && Translator().IsTransitional());
        writer.SetEmptyParagraphMarkup(EmptyParagraphMarkup());
        writer.SetLineBreakMarkup(LineBreakMarkup());
        writer.SetPlainText(ConvertToPlainText());
        // A failure of the body output while the text is read shows where
        // the output would have failed after it.
        std::exception_ptr outputFailure;
        // The text written while the RTF is read. A reading failure ends the
        // run without output, so it reaches the sink only when the reading
        // is done; as text it takes a fraction of the tree it was made from.
        std::vector<std::string> early;
        if (holdBody)
            writer.SetSink([&early](std::string_view piece) { early.emplace_back(piece); });
        else
            writer.SetSink(sink);
        // The document holds the paragraphs not final yet, not the whole text.
        builder->SetOnParagraphsFinal([&writer, &outputFailure](int count) {
            if (outputFailure) return;
            try {
                writer.WriteFinal(count);
            } catch (...) {
                outputFailure = std::current_exception();
            }
        });
        builder->SetOnRunsFinal([&writer] { writer.WriteFinalRuns(); });
        {
            TQxReader reader(*this, builder);
            LogMessage(logDebug, "Start conversion");
            reader.Parse(rtf);
            LogMessage(logDebug, "End of conversion");
        }
        read = true;
        builder->SetOnParagraphsFinal(nullptr);
        builder->SetOnRunsFinal(nullptr);
        if (holdBody) {
            for (std::string& piece : early) {
                sink(piece);
                std::string().swap(piece);
            }
            early = {};
            writer.SetSink(sink);
        }
        {
            try {
                if (outputFailure) std::rethrow_exception(outputFailure);
                writer.Execute();
            } catch (const std::exception& e) {
                LogMessage(logError, e.what());
            } catch (...) {
                LogMessage(logError, "Unknown error in the body output");
            }
            writer.SetDocument(nullptr);
            builder.reset();
            writer.Finish();
        }
        if (wrap) {
            LogMessage(logInfo, "Start wrapping");
            sink(FootText());
            LogMessage(logInfo, "End of wrapping");
        }
    } catch (const std::exception& e) {
        LogMessage(logError, e.what());
    } catch (...) {
        LogMessage(logError, "Unknown error in the conversion");
    }
    return read;
}

}  // namespace kl

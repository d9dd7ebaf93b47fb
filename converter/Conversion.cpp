#include "converter/Conversion.h"

#include <exception>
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
    (void)DoConvert(rtf, sink);
    if (OnAfterConvert) OnAfterConvert(this);
}

std::string TQxMain::DoConvert(std::string_view rtf) { return DoConvert(rtf, nullptr); }

std::string TQxMain::DoConvert(std::string_view rtf, const std::function<void(std::string_view)>& sink) {
    LogMessage(logDebug, "TCustomQuenby.DoConvert " + std::to_string(static_cast<int>(LogLevel())));
    SetAborted(false);
    CountConversion();
    if (!rtf.starts_with("{\\rtf")) {
        LogMessage(logError, MissingHeaderMessage(rtf));
        return {};
    }
    std::string result;
    try {
        auto builder = std::make_shared<TQxWriter>(*this);
        Translator().SetParagraphDefaults("<p" + ClassAttribute("p"), EncodeAttribute(ElementStyles().Value("p")));
        Translator().SetFontSizeScale(FontSizeScale());
        const bool wrap = !ConvertToPlainText() && OptionsHead().AddOuterHTML();
        TQxOutputWriter writer(*this);
        // The head goes first, so the text is made in place, never copied
        // to put it in front.
        if (wrap) writer.SetPrefix(HeadText());
        writer.SetSink(sink);
        writer.SetReleaseRuns(true);
        // Markup is several times the RTF of a heavily formatted text.
        writer.SetExpectedSize(rtf.size() * 6);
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
        if (sink) {
            writer.SetSink([&early](std::string_view piece) { early.emplace_back(piece); });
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
        }
        {
            TQxReader reader(*this, builder);
            LogMessage(logDebug, "Start conversion");
            reader.Parse(rtf);
            LogMessage(logDebug, "End of conversion");
        }
        builder->SetOnParagraphsFinal(nullptr);
        builder->SetOnRunsFinal(nullptr);
        if (sink) {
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
            result = writer.TakeText();
        }
        if (wrap) {
            LogMessage(logInfo, "Start wrapping");
            if (sink)
                sink(FootText());
            else
                result += FootText();
            LogMessage(logInfo, "End of wrapping");
        }
        // Room taken for a text that came out much shorter is given back:
        // callers keep many converted items.
        if (result.capacity() > 2 * result.size() + 4096) result.shrink_to_fit();
    } catch (const std::exception& e) {
        LogMessage(logError, e.what());
    } catch (...) {
        LogMessage(logError, "Unknown error in the conversion");
    }
    return result;
}

}  // namespace kl

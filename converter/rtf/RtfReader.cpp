#include "converter/rtf/RtfReader.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/Cp1252.h"
#include "common/KestError.h"
#include "common/StringList.h"
#include "converter/ConverterBase.h"
#include "converter/ConverterOptions.h"
#include "converter/rtf/FieldInstruction.h"
#include "converter/rtf/Languages.h"

namespace kl {
namespace {

[[noreturn]] void RangeError() { throw EKestError("Range check error"); }

std::int32_t CheckedInt32(std::int64_t value) {
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        RangeError();
    return static_cast<std::int32_t>(value);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsLower(std::uint8_t c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// Lower-case hexadecimal of a 32-bit value (two's complement for negative
// ones), with one leading "0" for values up to 15.
std::string ColorComponent(std::int32_t value) {
    static const char kDigits[] = "0123456789abcdef";
    auto u = static_cast<std::uint32_t>(value);
    std::string hex;
    do {
        hex.insert(hex.begin(), kDigits[u & 15]);
        u >>= 4;
    } while (u != 0);
    if (value <= 15) hex.insert(hex.begin(), '0');
    return hex;
}

// "#rrggbb" of a colour-table entry (wider for out-of-range components).
std::string HexColor(std::int32_t red, std::int32_t green, std::int32_t blue) {
    return "#" + ColorComponent(red) + ColorComponent(green) + ColorComponent(blue);
}

}  // namespace

TQxReader::TQxReader(TQxBase& converter, std::shared_ptr<IQxWriter> builder)
    : converter_(converter), builder_(std::move(builder)) {
    converter_.LogMessage(logDebug, "QuenbyXHTMLReader created");
}

TQxReader::~TQxReader() = default;

void TQxReader::Parse(std::string_view rtf) {
    input_ = rtf;
    pos_ = 0;
    // Step rounded to nearest, halves to even.
    progressStep_ = std::llrint(static_cast<double>(rtf.size()) / 10.0);
    progressCount_ = 0;
    progressPosition_ = 0;
    ProgressReport();
    converter_.SetStopParsing(false);
    const bool counting = static_cast<bool>(converter_.OnProgress);
    while (pos_ < input_.size() && !converter_.StopParsing()) {
        const std::size_t before = pos_;
        const auto b = static_cast<std::uint8_t>(input_[pos_++]);
        if (internalState_ == 1) {
            CharacterStep(b);
            if (--binaryCount_ <= 0) internalState_ = 0;
        } else if (b == 13 || b == 10) {
            // line ends are not text
        } else if (b == '\\') {
            ScanKeyword();
        } else if (b == '{') {
            HandleGroupStart();
        } else if (b == '}') {
            HandleGroupEnd();
        } else if (internalState_ == 2) {
            hexPair_ += static_cast<char>(b);
            if (hexPair_.size() == 2) {
                const int hi = HexDigit(hexPair_[0]);
                const int lo = HexDigit(hexPair_[1]);
                if (hi < 0 || lo < 0) throw EKestError("ceUnknownCharacter");
                hexPair_.clear();
                internalState_ = 0;
                CharacterStep(static_cast<std::uint8_t>(hi * 16 + lo));
            }
        } else if (destination_ == rdsNormal && skipLeft_ == 0 && b >= 32 && b < 127) {
            // Plain text: hand the whole stretch of printable ASCII over at once.
            // With progress reports on, the stretch ends where the next report is due.
            std::size_t limit = input_.size();
            if (counting)
                limit = std::min<std::size_t>(
                    limit, before + static_cast<std::size_t>(std::max(1LL, progressStep_ + 1 - progressCount_)));
            std::size_t end = pos_;
            while (end < limit) {
                const auto c = static_cast<std::uint8_t>(input_[end]);
                if (c < 32 || c >= 127 || c == '\\' || c == '{' || c == '}') break;
                ++end;
            }
            builder_->WriteAscii(input_.substr(pos_ - 1, end - pos_ + 1));
            pos_ = end;
        } else {
            CharacterStep(b);
        }
        if (counting) {
            progressCount_ += static_cast<long long>(pos_ - before);
            while (progressCount_ > progressStep_ && !converter_.StopParsing()) {
                progressCount_ -= progressStep_ + 1;
                progressPosition_ += 10;
                ProgressReport();
            }
        }
    }
}

void TQxReader::ProgressReport() {
    if (!converter_.OnProgress) return;
    bool allowContinue = true;
    converter_.OnProgress(this, progressPosition_, allowContinue);
    converter_.SetAborted(!allowContinue);
}

void TQxReader::ScanKeyword() {
    const auto at = [this](std::size_t i) -> std::uint8_t {
        return i < input_.size() ? static_cast<std::uint8_t>(input_[i]) : 0;
    };
    const std::uint8_t c = at(pos_);
    if (pos_ < input_.size()) ++pos_;
    const auto isUpper = [](std::uint8_t ch) { return ch >= 'A' && ch <= 'Z'; };
    if (!IsLower(c) && !isUpper(c)) {
        const char symbol = static_cast<char>(c);
        Translate(std::string_view(&symbol, 1), false, 0);
        return;
    }
    const std::size_t start = pos_ - 1;
    while (IsLower(at(pos_))) ++pos_;
    // Word writes mixed-case control words ("\mmathPr", "\mbrkBin0",
    // "\ApplyBrkRules"). When the lower-case start is no keyword we know, the
    // capitals belong to the word too; otherwise they would show up as text.
    // A known start keeps the classic reading ("\clftsWidth3" is "\clfts").
    if ((isUpper(c) || isUpper(at(pos_))) && FindKeyword(input_.substr(start, pos_ - start)) == nullptr)
        while (IsLower(at(pos_)) || isUpper(at(pos_))) ++pos_;
    const std::string_view keyword = input_.substr(start, pos_ - start);
    bool negative = false;
    if (at(pos_) == '-') {
        negative = true;
        ++pos_;
    }
    bool hasParam = false;
    std::int64_t param = 0;
    if (IsDigit(at(pos_))) {
        hasParam = true;
        bool overflow = false;
        std::uint64_t value = 0;
        while (IsDigit(at(pos_))) {
            const unsigned digit = at(pos_) - '0';
            if (value > (static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) - digit) / 10)
                overflow = true;
            else
                value = value * 10 + digit;
            ++pos_;
        }
        param = overflow ? 0 : static_cast<std::int64_t>(value);
        lastParameter_ = param;
        if (negative) param = -param;
    }
    if (at(pos_) == ' ') ++pos_;
    Translate(keyword, hasParam, param);
}

void TQxReader::Translate(std::string_view keyword, bool hasParam, std::int64_t param) {
    const TTokenDef* def = FindKeyword(keyword);
    if (def == nullptr) {
        if (skipUnlisted_) destination_ = rdsSkip;
        skipUnlisted_ = false;
        return;
    }
    skipUnlisted_ = false;
    switch (def->Kind) {
        case tkCharacter: CharacterStep(def->Code); break;
        case tkDestination: ChangeDestination(static_cast<TRtfDestination>(def->Code)); break;
        case tkProperty:
            PropertyStep(def->Code, def->PassDefault || !hasParam ? def->DefaultValue : param);
            break;
        case tkSpecial: SpecialStep(def->Code); break;
        case tkFontFamily: pendingFamily_ = def->Code; break;
        default: throw EKestError("Bad table (2)");
    }
}

IQxPictureAdapter* TQxReader::Adapter() {
    picture_ = converter_.PictureAdapter();  // throws when pictures are on and none is set
    return picture_.get();
}

void TQxReader::ChangeDestination(TRtfDestination d) {
    switch (d) {
        case rdsFontTable:
            destination_ = d;
            fontTableDepth_ = depth_;
            break;
        case rdsNumbering:
            destination_ = d;
            builder_->SetNumbering(true);
            break;
        case rdsNonShpPict:
            destination_ = rdsSkip;
            if (nonShpPictDepth_ == 0) nonShpPictDepth_ = depth_;
            break;
        case rdsPicture:
            if (nonShpPictDepth_ > 0) {
                destination_ = rdsSkip;
                break;
            }
            destination_ = d;
            if (converter_.ConvertPictures()) {
                if (IQxPictureAdapter* adapter = Adapter()) {
                    adapter->BeginPicture();
                    pictureCounter_ = 2;
                    pictureHex_.clear();
                }
            }
            break;
        case rdsFieldInstruction:
            // Only the instruction of a field in the text matters.
            destination_ = destination_ == rdsNormal ? rdsFieldInstruction : rdsSkip;
            if (destination_ == rdsFieldInstruction) fieldInstruction_.clear();
            break;
        case rdsField:
            // A field shows its result; its own group reads on as before.
            if (destination_ != rdsNormal) destination_ = rdsSkip;
            break;
        case rdsFieldResult:
            if (destination_ != rdsNormal) {
                destination_ = rdsSkip;
            } else if (converter_.ConvertHyperlinks()) {
                const std::u16string target = HyperlinkTarget(fieldInstruction_);
                if (!target.empty()) builder_->SetHyperlink(target);
            }
            fieldInstruction_.clear();
            break;
        default:
            destination_ = d;
            break;
    }
}

void TQxReader::PropertyStep(int code, std::int64_t value64) {
    const TFontConversionOptions gates = converter_.FontConversionOptions();
    switch (code) {
        // colour table
        case ipRed:
        case ipGreen:
        case ipBlue:
            if (destination_ != rdsColorTable) return;
            (code == ipRed ? red_ : code == ipGreen ? green_ : blue_) = CheckedInt32(value64);
            return;
        // font table (and "f" in the text)
        case ipFontCharset:
            if (destination_ == rdsFontTable) pendingCharset_ = CheckedInt32(value64);
            return;
        case ipFont:
            if (destination_ == rdsFontTable) {
                if (gates.Contains(opFontName)) pendingFont_ = CheckedInt32(value64);
            } else if (destination_ == rdsNormal) {
                const std::int32_t n = CheckedInt32(value64);
                if (gates.Contains(opFontName)) builder_->SetFontName(FontNameOf(n));
                builder_->SetCharset(FontCharsetOf(n));
            }
            return;
        // numbering
        case ipListLevel:
            if (destination_ != rdsNumbering) return;
            if (value64 < 0 || value64 > 11) RangeError();
            builder_->SetListType(static_cast<std::uint8_t>(value64));
            return;
        case ipListContinue:
            if (destination_ == rdsNumbering) builder_->SetNumbering(false);
            return;
        // picture
        case ipEmfBlip:
        case ipPngBlip:
        case ipJpegBlip:
        case ipMacPict:
        case ipWmetafile:
        case ipPicW:
        case ipPicH:
        case ipPicWGoal:
        case ipPicHGoal: {
            if (destination_ != rdsPicture) return;
            const std::int32_t value = CheckedInt32(value64);
            IQxPictureAdapter* adapter = Adapter();
            if (adapter == nullptr) return;
            TQxPictureProperties& picture = adapter->GetPictureProperties();
            switch (code) {
                case ipPicW: picture.Width = value; break;
                case ipPicH: picture.Height = value; break;
                case ipPicWGoal: picture.GoalWidth = value; break;
                case ipPicHGoal: picture.GoalHeight = value; break;
                default:
                    picture.PictureType = code - ipEmfBlip + 1;
                    if (code == ipWmetafile) {
                        if (value < 1 || value > 8) RangeError();
                        picture.MappingMode = value;
                    }
                    break;
            }
            return;
        }
        default: break;
    }
    // Everything else acts in the text only.
    if (destination_ != rdsNormal) return;
    const std::int32_t value = CheckedInt32(value64);
    auto setStyle = [&](std::uint8_t bit) {
        if (!gates.Contains(opFontStyle)) return;
        const std::uint8_t style = builder_->GetFontStyle();
        builder_->SetFontStyle(value == 1 ? static_cast<std::uint8_t>(style | bit)
                                          : static_cast<std::uint8_t>(style & ~bit));
    };
    const bool indents = converter_.ConvertIndent() && !builder_->GetNumbering();
    switch (code) {
        case ipAnsi: builder_->SetDocumentCharset(0); break;
        case ipMac: builder_->SetDocumentCharset(77); break;
        case ipAnsiCodePage: builder_->SetDefaultCodePage(value); break;
        case ipLeftIndent: if (indents) builder_->SetLeftIndent(value); break;
        case ipRightIndent: if (indents) builder_->SetRightIndent(value); break;
        case ipFirstIndent: if (indents) builder_->SetFirstIndent(value); break;
        case ipBold: setStyle(kStyleBold); break;
        case ipItalic: setStyle(kStyleItalic); break;
        case ipUnderline: setStyle(kStyleUnderline); break;
        case ipStrike: setStyle(kStyleStrikeout); break;
        case ipHidden: builder_->SetHidden(value == 1); break;
        case ipAlignLeft:
        case ipAlignCenter:
        case ipAlignRight:
        case ipAlignJustify: builder_->SetAlignment(static_cast<std::uint8_t>(value)); break;
        case ipParagraphDefault: builder_->ResetParagraphFormat(); break;
        case ipFontSize: if (gates.Contains(opFontSize)) builder_->SetFontSize(value / 2); break;
        case ipColor: if (gates.Contains(opFontColor)) ColorStep(code, value); break;
        case ipBackground: if (gates.Contains(opFontBGColor)) ColorStep(code, value); break;
        case ipHighlight: if (gates.Contains(opFontHLColor)) ColorStep(code, value); break;
        case ipDefaultFont: defaultFont_ = value; break;
        case ipSuper: builder_->SetSuperscript(value > 0); break;
        case ipSub: builder_->SetSubscript(value > 0); break;
        case ipNoSuperSub:
            builder_->SetSuperscript(false);
            builder_->SetSubscript(false);
            break;
        case ipLanguage: builder_->SetLanguage(LanguageCode(value)); break;
        case ipLtrChar: builder_->SetCharDirection(0); break;
        case ipRtlChar: builder_->SetCharDirection(1); break;
        case ipLtrPar: builder_->SetParagraphDirection(0); break;
        case ipRtlPar: builder_->SetParagraphDirection(1); break;
        case ipUnicode: UnicodeStep(value); break;
        // Negative counts make no sense and would never end a skip.
        case ipUnicodeSkip: unicodeSkip_ = std::max(value, 0); break;
        default: break;
    }
}

std::vector<std::string> TQxReader::ColorTable() const {
    std::vector<std::string> table;
    for (const TRgb& c : colors_) table.push_back(HexColor(c.Red, c.Green, c.Blue));
    return table;
}

void TQxReader::ColorStep(int code, std::int64_t v) {
    const bool valid = v >= 0 && static_cast<std::uint64_t>(v) < colors_.size();
    std::string color;
    if (valid) {
        const TRgb& c = colors_[static_cast<std::size_t>(v)];
        color = HexColor(c.Red, c.Green, c.Blue);
    }
    if (code == ipColor) {
        const std::string& fallback = converter_.OptionsOptimize().DefaultFontColor();
        if (colors_.empty()) {
            builder_->SetFontColor(fallback);
        } else if (valid) {
            builder_->SetFontColor(color);
        } else {
            converter_.LogMessage(logWarning, "Color " + std::to_string(v) + " not found");
            builder_->SetFontColor(fallback);
        }
        return;
    }
    std::string value;
    if (v != 0 && !colors_.empty()) {
        if (valid)
            value = color;
        else
            converter_.LogMessage(logWarning, "Color " + std::to_string(v) + " not found");
    }
    if (code == ipBackground)
        builder_->SetBackgroundColor(value);
    else
        builder_->SetHighlightColor(value);
}

void TQxReader::UnicodeStep(std::int64_t v) {
    const auto unit = static_cast<char16_t>(v > 0 ? v : v + 65536);
    builder_->WriteText(std::u16string_view(&unit, 1));
    skipLeft_ = unicodeSkip_;
}

void TQxReader::SpecialStep(int code) {
    if (code != ipfBin && destination_ == rdsSkip) return;
    switch (code) {
        case ipfBin:
            // "\bin0" has no data: nothing to read in binary.
            binaryCount_ = lastParameter_;
            if (binaryCount_ > 0) internalState_ = 1;
            break;
        case ipfHex: internalState_ = 2; break;
        case ipfSkipUnlisted: skipUnlisted_ = true; break;
        case ipfPlain:
            if (destination_ == rdsNormal) builder_->ResetCharacterFormat();
            break;
        case ipfDropToBackslash:
            while (pos_ < input_.size() && input_[pos_] != '\\') ++pos_;
            break;
        case ipfLineBreak:
            // Only the text gets line breaks, and hidden text none.
            if (destination_ == rdsNormal && !builder_->GetHidden()) {
                builder_->GetDocument()->AppendEncoded(Cp1252ToUtf16(converter_.LineBreakMarkup()));
                builder_->StartRun();
            }
            break;
        case ipfBullet:
            if (destination_ == rdsNormal) builder_->WriteText(u"\u00B7");
            break;
        default: throw EKestError("Bad table (1)");
    }
}

void TQxReader::CharacterStep(std::uint8_t b) {
    switch (destination_) {
        case rdsFontTable: pendingFontName_ += static_cast<char>(b); break;
        case rdsColorTable:
            if (b == ';') {
                colors_.push_back({red_, green_, blue_});
                red_ = green_ = blue_ = 0;
            }
            break;
        case rdsNormal:
            if (skipLeft_ > 0) {
                --skipLeft_;
            } else {
                builder_->WriteChar(b);
            }
            break;
        case rdsFieldInstruction: fieldInstruction_ += static_cast<char>(b); break;
        case rdsPicture:
            if (!converter_.ConvertPictures()) break;
            pictureHex_ += static_cast<char>(b);
            if (--pictureCounter_ <= 0) {
                if (IQxPictureAdapter* adapter = Adapter()) {
                    const int hi = HexDigit(pictureHex_[0]);
                    const int lo = pictureHex_.size() > 1 ? HexDigit(pictureHex_[1]) : -1;
                    if (hi < 0 || lo < 0)
                        throw EKestError("'$" + pictureHex_ + "' is not a valid integer value");
                    adapter->AddByte(static_cast<std::uint8_t>(hi * 16 + lo));
                }
                pictureCounter_ = 2;
                pictureHex_.clear();
            }
            break;
        default: break;
    }
}

void TQxReader::HandleGroupStart() {
    if (depth_ >= kMaxDepth) throw EKestError("Property stack overflow");
    TReaderProperties saved;
    saved.Chr = builder_->GetCharacterProperties();
    saved.Par = builder_->GetParagraphProperties();
    saved.InternalState = internalState_;
    saved.Destination = destination_;
    saved.Hidden = builder_->GetHidden();
    saved.UnicodeSkip = unicodeSkip_;
    stack_.push_back(std::move(saved));
    internalState_ = 0;
    ++depth_;
}

void TQxReader::HandleGroupEnd() {
    --depth_;
    const TRtfDestination closing = destination_;
    if (depth_ < nonShpPictDepth_) nonShpPictDepth_ = 0;
    if (depth_ <= 0) converter_.SetStopParsing(true);
    // The font table's own group and its entry groups are told apart by depth,
    // counted from where the table starts: usually right inside the document
    // group, but some writers put it inside an "\upr" group.
    const bool tableClosed = closing == rdsFontTable && depth_ + 1 == fontTableDepth_;
    if (tableClosed) {
        CompleteFontEntry();
        CompleteFontTable();
    }
    if (closing == rdsFontTable && depth_ == fontTableDepth_) CompleteFontEntry();
    if (closing == rdsPicture && converter_.ConvertPictures()) {
        if (IQxPictureAdapter* adapter = Adapter()) {
            adapter->EndPicture();
            builder_->GetDocument()->AppendEncoded(Cp1252ToUtf16(adapter->GetHtml()));
        }
    }
    if (depth_ > 0 && !stack_.empty()) {
        const TReaderProperties& saved = stack_.back();
        builder_->SetCharacterProperties(saved.Chr);
        builder_->SetParagraphProperties(saved.Par);
        if (builder_->GetNumbering()) builder_->SetInList(true);
        builder_->SetHidden(saved.Hidden);
        unicodeSkip_ = saved.UnicodeSkip;
        internalState_ = saved.InternalState;
        destination_ = saved.Destination;
        stack_.pop_back();
        if (tableClosed) builder_->SetFontName(builder_->GetDefaultFontName());
    }
}

void TQxReader::CompleteFontEntry() {
    std::string name = pendingFontName_.substr(0, pendingFontName_.find(';'));
    name = std::string(Trim(name));
    const bool nameless = name.empty();
    converter_.ReplaceFontName(name);
    if (name.find(' ') != std::string::npos) name = "'" + name + "'";
    if (pendingFamily_ == 1 || pendingFamily_ == 4)
        name += ",serif";
    else if (pendingFamily_ == 2)
        name += ",sans-serif";
    // A nameless entry (what closing the table after its last entry group
    // leaves pending) is no font: keeping it would hide "Font table is empty"
    // and give an empty family instead of the default font.
    if (!nameless && fontIndex_.find(pendingFont_) == fontIndex_.end()) {
        fontIndex_.emplace(pendingFont_, fonts_.size());
        fonts_.push_back({pendingFont_, TFontDescriptor{std::move(name), pendingCharset_}});
    }
    pendingFontName_.clear();
    pendingFamily_ = 0;
    pendingCharset_ = builder_->GetDocumentCharset();
}

void TQxReader::CompleteFontTable() {
    if (!fonts_.empty()) {
        for (auto& [number, font] : fonts_) converter_.ReplaceFontName(font.Name);
    } else {
        converter_.LogMessage(logWarning, "Font table is empty");
        fontIndex_.emplace(0, 0);
        fonts_.push_back({0, TFontDescriptor{converter_.OptionsOptimize().DefaultFontName(), 0}});
    }
    builder_->SetDefaultFontName(FontNameOf(defaultFont_));
}

const TFontDescriptor* TQxReader::FindFont(std::int64_t n) const {
    auto it = fontIndex_.find(static_cast<std::int32_t>(n));
    return it == fontIndex_.end() ? nullptr : &fonts_[it->second].second;
}

std::string TQxReader::FontNameOf(std::int64_t n) {
    if (const TFontDescriptor* font = FindFont(n)) return font->Name;
    converter_.LogMessage(logWarning, "Font " + std::to_string(n) + " not found");
    return converter_.OptionsOptimize().DefaultFontName();
}

std::int32_t TQxReader::FontCharsetOf(std::int64_t n) const {
    const TFontDescriptor* font = FindFont(n);
    return font != nullptr ? font->Charset : builder_->GetDocumentCharset();
}

}  // namespace kl

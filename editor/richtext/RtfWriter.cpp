/*
 * Turns a QTextDocument into RTF bytes. Write first decides, per list, whether it is written as a
 * Word list or as "\pn" paragraphs. It then walks the blocks and writes each paragraph's words,
 * list marker, runs, link fields and bookmarks into a body buffer. While it does so it collects
 * fonts, colours and Word list levels, so the header with its tables can be built only after the
 * body is done. Values kept from the RTF as read (indents, half points, fonts, colours, field
 * instructions) win whenever the visible format still matches them.
 */
#include "editor/richtext/RtfWriter.h"

#include <QColor>
#include <QFontDatabase>
#include <QHash>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

#include "common/Cp1252.h"
#include "converter/rtf/FieldInstruction.h"
#include "editor/richtext/RichTextFormat.h"

namespace kl {
namespace {

// The size "\plain" gives the pages' runs; a run after "\plain" showing it
// has no "\fs" of its own.
constexpr int kPlainPointSize = 10;

// The RTF font family words in table order; TFont::Family indexes this, masked with 7 in Write so
// any stored value stays within the eight entries.
const char* const kFamilies[] = {"fnil", "froman", "fswiss", "fmodern", "fscript", "fdecor", "ftech", "fbidi"};

// One font table entry; equal name, family and charset give the same table number through
// FontIndex.
struct TFont {
    QString Name;
    int Family = 0;
    int Charset = 0;
    friend bool operator==(const TFont&, const TFont&) = default;
};

// Windows-1252 text with RTF's specials escaped: "\'hh" above ASCII.
void AppendBytes(QByteArray& out, const std::string& bytes) {
    // Specials get a backslash, printable ASCII passes through, and every other byte becomes a
    // lowercase hex escape, e.g. byte 0xe9 gives "\'e9" and byte 9 gives "\'09".
    static const char kHex[] = "0123456789abcdef";
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b == '\\' || b == '{' || b == '}') {
            out += '\\';
            out += c;
        } else if (b >= 32 && b < 127) {
            out += c;
        } else {
            out += "\\'";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
}

// A font picked in the editor: the family of its kind, so pages get a
// generic fallback.
int FamilyOfKind(const QString& name) {
    // Word fragments checked against the lowercased name; a hit picks family 1, which is "froman"
    // in kFamilies.
    static const char* const kSerif[] = {"serif", "times",   "georgia", "garamond",
                                         "roman", "cambria", "book",    "palatino"};
    const QString lower = name.toLower();
    // Mono and sans words are tested before the serif list, so "Courier New" gives 3 ("fmodern")
    // and "Noto Sans" gives 2 ("fswiss") even though "Noto Serif"-style words could also match
    // later.
    if (lower.contains(QLatin1String("mono")) || lower.contains(QLatin1String("courier"))) return 3;
    if (lower.contains(QLatin1String("sans"))) return 2;
    for (const char* word : kSerif)
        if (lower.contains(QLatin1String(word))) return 1;
    // Names with no telling word fall back to the font database: fixed pitch gives 3, anything
    // else 2 ("fswiss").
    if (QFontDatabase::isFixedPitch(name)) return 3;
    return 2;
}

// A value kept from the RTF as read while the visible value still shows it;
// else the visible value in twips.
// `hidden`: the block shows no indents of its own (a list item, whose list
// indents it), so an unchanged zero stands for the kept value.
int Twips(const QTextFormat& format, int property, double pixels, bool hidden = false) {
    // Example: a kept 360 is returned while pixels still equals 360 / kTwipsPerPixel; once the
    // user changes the margin, the rounded new pixel value in twips is written instead.
    if (format.hasProperty(property)) {
        const int kept = format.intProperty(property);
        if (std::abs(kept / kTwipsPerPixel - pixels) < 1e-6 || (hidden && pixels == 0)) return kept;
    }
    return static_cast<int>(std::lround(pixels * kTwipsPerPixel));
}

class TRtfWriter {
public:
    // The document's default font, if the reader kept one, is registered first so it gets index 0,
    // which the header's "\deff0" names.
    explicit TRtfWriter(const QTextDocument& document) : FDocument(document) {
        const QTextFrameFormat root = document.rootFrame()->frameFormat();
        if (root.hasProperty(kRtfDefaultFontName))
            (void)FontIndex({root.stringProperty(kRtfDefaultFontName), root.intProperty(kRtfDefaultFontFamily),
                             root.intProperty(kRtfDefaultFontCharset)});
    }

    // The body must be written before the header, because fonts, colours and Word list levels are
    // only registered while runs and blocks are written.
    QByteArray Write() {
        AssignListForms();
        bool first = true;
        for (QTextBlock block = FDocument.begin(); block.isValid(); block = block.next()) {
            // Paragraphs are separated, not terminated, by "\par": the last block gets none, so N
            // blocks give N-1 "\par" words.
            if (!first) FBody += "\\par\n";
            first = false;
            WriteBlock(block);
        }
        QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1";
        if (!FFonts.empty()) {
            out += "{\\fonttbl";
            for (std::size_t i = 0; i < FFonts.size(); ++i) {
                const TFont& font = FFonts[i];
                // Table numbers are the vector positions, which are the indices FontIndex handed
                // out, so "\fN" in the body and the table agree.
                out += "{\\f" + QByteArray::number(qulonglong(i)) + '\\' + kFamilies[font.Family & 7] + "\\fcharset" +
                       QByteArray::number(font.Charset) + ' ';
                AppendBytes(out, Utf16ToCp1252(font.Name.toStdU16String()));
                out += ";}";
            }
            out += "}";
        }
        if (!FColors.empty()) {
            // The empty first entry is the automatic colour, so real colours start at 1, which is
            // why ColorIndex returns the size after pushing.
            out += "{\\colortbl;";
            for (const QRgb rgb : FColors)
                out += "\\red" + QByteArray::number(qRed(rgb)) + "\\green" + QByteArray::number(qGreen(rgb)) +
                       "\\blue" + QByteArray::number(qBlue(rgb)) + ';';
            out += "}";
        }
        if (!FWordLists.empty()) out += WordListTables();
        out += '\n';
        out += FBody;
        out += "}";
        return out;
    }

private:
    // The numbering of one Word list level: Format uses the same 0-4 values as NumberFormat, Start
    // 0 means no "\levelstartat".
    struct TListLevel {
        bool Bulleted = false;
        int Format = 0;
        int Start = 0;
    };
    // How a list's items are written: Word lists keep their "\ls" number;
    // other lists are "\pn" paragraphs unless they nest (the converter nests
    // Word lists only).
    struct TListForm {
        int WordList = 0;  // "\ls" number; 0: "\pn"
    };

    // QTextListFormat indents start at 1, so indent 1 is level 0; the clamp keeps levels in 0..8,
    // e.g. indent 12 is written as level 8.
    static int LevelOf(const QTextList* list) { return std::clamp(list->format().indent() - 1, 0, 8); }
    static bool Bulleted(const QTextListFormat& format) {
        const auto style = format.style();
        return style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
               style == QTextListFormat::ListSquare;
    }
    // The returned values index kFormats in WriteListMarker and are written as "\levelnfc": 0
    // decimal, 1 upper roman, 2 lower roman, 3 upper letter, 4 lower letter.
    static int NumberFormat(const QTextListFormat& format) {
        switch (format.style()) {
            case QTextListFormat::ListUpperRoman:
                return 1;
            case QTextListFormat::ListLowerRoman:
                return 2;
            case QTextListFormat::ListUpperAlpha:
                return 3;
            case QTextListFormat::ListLowerAlpha:
                return 4;
            default:
                return 0;
        }
    }
    // The first number as read (Qt 6.4's lists have no start of their own); 0: not given.
    static int StartOf(const QTextListFormat& format) { return format.intProperty(kRtfListStart); }

    // Lists read as Word lists stay Word lists; a stretch of list paragraphs
    // made in the editor that nests becomes one Word list of its own.
    void AssignListForms() {
        // New Word list numbers start after the largest number already read, so made lists never
        // reuse a number of a read one.
        int nextId = 1;
        for (QTextBlock block = FDocument.begin(); block.isValid(); block = block.next())
            if (const QTextList* list = block.textList())
                if (list->format().hasProperty(kRtfListId))
                    nextId = std::max(nextId, list->format().intProperty(kRtfListId) + 1);
        std::vector<const QTextList*> stretch;
        bool nests = false;
        // Ends a stretch of consecutive editor-made list blocks; only when some block in it is
        // nested do all its lists share one new Word list number, otherwise they stay "\pn" lists.
        auto close = [&] {
            if (nests) {
                const int id = nextId++;
                for (const QTextList* list : stretch) FForms[list].WordList = id;
            }
            stretch.clear();
            nests = false;
        };
        for (QTextBlock block = FDocument.begin(); block.isValid(); block = block.next()) {
            const QTextList* list = block.textList();
            // Any non-list paragraph ends the stretch; blocks of read Word lists below do not, so
            // a made list may still join a stretch across them.
            if (list == nullptr) {
                close();
                continue;
            }
            if (list->format().hasProperty(kRtfListId)) {
                FForms[list].WordList = list->format().intProperty(kRtfListId);
                continue;
            }
            // A stretch holds each list once, though its items may be scattered, e.g. a level-0
            // list, a level-1 list, then the level-0 list again gives two entries and, being
            // nested, one Word list.
            if (std::find(stretch.begin(), stretch.end(), list) == stretch.end()) stretch.push_back(list);
            if (LevelOf(list) > 0) nests = true;
        }
        close();
    }

    QByteArray WordListTables() const {
        QByteArray out = "{\\*\\listtable";
        for (const auto& [id, levels] : FWordLists) {
            out += "{\\list\\listtemplateid" + QByteArray::number(id);
            // Levels are written from 0 to the deepest one used, filling gaps with a default
            // decimal level without a start, since a level's position in the group gives its
            // number.
            const int deepest = levels.empty() ? 0 : levels.rbegin()->first;
            for (int l = 0; l <= deepest; ++l) {
                const auto found = levels.find(l);
                const TListLevel level = found != levels.end() ? found->second : TListLevel{};
                // Bullet levels use format 23 with a bullet byte as level text; numbered levels
                // use the level-number placeholder followed by a dot.
                out += "{\\listlevel\\levelnfc" + QByteArray::number(level.Bulleted ? 23 : level.Format);
                if (level.Start > 0) out += "\\levelstartat" + QByteArray::number(level.Start);
                if (level.Bulleted)
                    out += "{\\leveltext\\'01\\'b7;}";
                else
                    out += "{\\leveltext\\'02\\'0" + QByteArray::number(l) + ".;}{\\levelnumbers\\'01;}";
                out += "}";
            }
            out += "\\listid" + QByteArray::number(id) + "}";
        }
        // Each Word list gets one override whose "\ls" number equals its list id, which is the
        // number WriteBlock writes after "\ls".
        out += "}{\\*\\listoverridetable";
        for (const auto& entry : FWordLists)
            out += "{\\listoverride\\listid" + QByteArray::number(entry.first) + "\\listoverridecount0\\ls" +
                   QByteArray::number(entry.first) + "}";
        out += "}";
        return out;
    }

    // Every control word ends with letters or digits, so text written right after needs a space;
    // FDelimit records that.
    void Word(const QByteArray& word) {
        FBody += word;
        FDelimit = true;
    }

    void WriteBlock(const QTextBlock& block) {
        const QTextBlockFormat format = block.blockFormat();
        // "\pard" resets the paragraph properties, so each block states its own alignment, indents
        // and list anew.
        FBody += "\\pard";
        FDelimit = true;
        const QTextList* list = block.textList();
        // operator[] gives lists left out by AssignListForms a default form with WordList 0, i.e.
        // "\pn".
        const TListForm form = list != nullptr ? FForms[list] : TListForm{};
        if (list != nullptr && form.WordList > 0) {
            const int level = LevelOf(list);
            Word("\\ls" + QByteArray::number(form.WordList) + "\\ilvl" + QByteArray::number(level));
            // emplace keeps an existing level entry, so the first item met at a level decides that
            // level's numbering in the list table.
            FWordLists[form.WordList].emplace(
                level, TListLevel{Bulleted(list->format()), NumberFormat(list->format()), StartOf(list->format())});
        }
        switch (format.alignment() & Qt::AlignHorizontal_Mask) {
            case Qt::AlignRight:
                Word("\\qr");
                break;
            case Qt::AlignHCenter:
                Word("\\qc");
                break;
            case Qt::AlignJustify:
                Word("\\qj");
                break;
            default:
                break;
        }
        if (format.layoutDirection() == Qt::RightToLeft) Word("\\rtlpar");
        const auto indent = [&](const char* word, int property, double pixels) {
            // List items pass hidden, so a zero visible indent keeps the indent read from RTF
            // rather than dropping it.
            const int twips = Twips(format, property, pixels, list != nullptr);
            if (twips != 0) Word(word + QByteArray::number(twips));
        };
        indent("\\li", kRtfLeftIndent, format.leftMargin());
        indent("\\ri", kRtfRightIndent, format.rightMargin());
        indent("\\fi", kRtfFirstIndent, format.textIndent());
        // Heading levels are capped at 6 and made zero-based, e.g. heading 1 gives
        // "\outlinelevel0" and heading 8 gives "\outlinelevel5".
        if (format.headingLevel() > 0)
            Word("\\outlinelevel" + QByteArray::number(std::min(format.headingLevel(), 6) - 1));
        if (list != nullptr) WriteListMarker(block, *list, form);
        WriteRuns(block);
        // Block-level bookmarks come after the runs, so they mark the paragraph's end; names
        // already written by a run are skipped.
        WriteBookmarks(format);
    }

    // The number or bullet as text for readers without lists, then the list
    // itself ("\pn" form; Word lists carry theirs in "\ls").
    void WriteListMarker(const QTextBlock& block, const QTextList& list, const TListForm& form) {
        const QTextListFormat format = list.format();
        const bool bulleted = Bulleted(format);
        // Numbered markers come from Qt's own item text, e.g. "3." or "iv.", converted to Latin-1
        // for the fallback group.
        QByteArray marker = bulleted ? QByteArray("\\'b7") : list.itemText(block).toLatin1();
        if (form.WordList > 0) {
            FBody += "{\\listtext " + marker + "\\tab}";
            FDelimit = false;
            return;
        }
        FBody += "{\\pntext " + marker + "\\tab}";
        // The kept "\pnlvl" value applies only where it fits the list's kind: bulleted lists
        // always get 11 ("\pnlvlblt"), and a numbered list whose kept value is 11 gets 10
        // ("\pnlvlbody"); other kept values, e.g. 3, give "\pnlvl3".
        int kept = format.hasProperty(kRtfListLevel) ? format.intProperty(kRtfListLevel) : (bulleted ? 11 : 10);
        if (bulleted) kept = 11;
        if (!bulleted && kept == 11) kept = 10;
        QByteArray pn = "{\\*\\pn";
        if (kept == 11)
            pn += "\\pnlvlblt";
        else if (kept == 10)
            pn += "\\pnlvlbody";
        else
            pn += "\\pnlvl" + QByteArray::number(kept);
        if (!bulleted) {
            static const char* const kFormats[] = {"\\pndec", "\\pnucrm", "\\pnlcrm", "\\pnucltr", "\\pnlcltr"};
            // Safe as an index because NumberFormat returns only 0 to 4, matching kFormats' five
            // entries.
            pn += kFormats[NumberFormat(format)];
        }
        if (const int start = StartOf(format); start > 0) pn += "\\pnstart" + QByteArray::number(start);
        pn += bulleted ? "{\\pntxtb\\'b7}}" : "{\\pntxta .}}";
        FBody += pn;
        FDelimit = false;
    }

    // Table numbers by entry: a text with many fonts or colours stays linear.
    int FontIndex(const TFont& font) {
        // The zero characters separate the parts, so no name and number combination can run into
        // another's key.
        const QString key =
            font.Name + QChar(0) + QString::number(font.Family) + QChar(0) + QString::number(font.Charset);
        const auto found = FFontIndex.constFind(key);
        if (found != FFontIndex.constEnd()) return *found;
        FFonts.push_back(font);
        FFontIndex.insert(key, int(FFonts.size() - 1));
        return int(FFonts.size() - 1);
    }
    int ColorIndex(const QColor& color) {
        // Alpha is dropped, so colours differing only in transparency share one table entry.
        const QRgb rgb = color.rgb() & 0xffffff;
        const auto found = FColorIndex.constFind(rgb);
        if (found != FColorIndex.constEnd()) return *found;
        FColors.push_back(rgb);
        FColorIndex.insert(rgb, int(FColors.size()));
        return int(FColors.size());
    }

    // The control words of a run's format, each with its backslash.
    QByteArray RunWords(const QTextCharFormat& format) {
        QByteArray words;
        const bool plain = format.boolProperty(kRtfPlain);
        if (plain) words += "\\plain";
        const QStringList families = format.fontFamilies().toStringList();
        if (!families.isEmpty() && !families.front().isEmpty()) {
            const QString name = families.front();
            TFont font{name, FamilyOfKind(name), 0};
            // The family and charset read from RTF are kept only while the run still uses the font
            // they were read with; a font picked in the editor gets its guessed family and charset
            // 0.
            if (format.stringProperty(kRtfFontName) == name)
                font = {name, format.intProperty(kRtfFontFamily), format.intProperty(kRtfFontCharset)};
            words += "\\f" + QByteArray::number(FontIndex(font));
        }
        const double points = format.fontPointSize();
        if (points > 0) {
            // Example: 10.5 points rounds to 21 half points; a kept 21 agrees and is used, while a
            // kept 21 on a run now at 11 points does not, giving 22.
            int halfPoints = static_cast<int>(std::lround(points * 2));
            const bool kept = format.hasProperty(kRtfHalfPoints);
            if (kept && std::abs(format.intProperty(kRtfHalfPoints) / 2.0 - points) < 1e-6)
                halfPoints = format.intProperty(kRtfHalfPoints);
            // After "\plain" a 10-point run with no kept size needs no "\fs", as that is the size
            // "\plain" already gives.
            if (!(plain && !kept && points == kPlainPointSize)) words += "\\fs" + QByteArray::number(halfPoints);
        }
        if (format.fontWeight() >= QFont::DemiBold) words += "\\b";
        if (format.fontItalic()) words += "\\i";
        if (format.fontUnderline()) words += "\\ul";
        if (format.fontStrikeOut()) words += "\\strike";
        if (format.verticalAlignment() == QTextCharFormat::AlignSubScript) words += "\\sub";
        if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript) words += "\\super";
        if (format.boolProperty(kRtfRightToLeft)) words += "\\rtlch";
        if (format.foreground().style() != Qt::NoBrush) {
            const QColor color = format.foreground().color();
            // "\plain" gives black already.
            if (!(plain && (color.rgb() & 0xffffff) == 0)) words += "\\cf" + QByteArray::number(ColorIndex(color));
        }
        if (format.background().style() != Qt::NoBrush) {
            const QColor shown = format.background().color();
            const QColor background = format.colorProperty(kRtfBackground);
            const QColor highlight = format.colorProperty(kRtfHighlight);
            // The shown background is matched against the colours read: if it is the kept
            // highlight, both kept words are rewritten; if it is the kept background, only "\cb";
            // any other shown colour was set in the editor and goes out as "\highlight".
            if (highlight.isValid() && highlight == shown) {
                if (background.isValid()) words += "\\cb" + QByteArray::number(ColorIndex(background));
                words += "\\highlight" + QByteArray::number(ColorIndex(highlight));
            } else if (background.isValid() && background == shown) {
                words += "\\cb" + QByteArray::number(ColorIndex(background));
            } else {
                words += "\\highlight" + QByteArray::number(ColorIndex(shown));
            }
        }
        return words;
    }

    // The instruction of the run's link: as read while it still names the
    // run's address, else a HYPERLINK field of our own.
    static QByteArray Instruction(const QTextCharFormat& format) {
        const QString href = format.anchorHref();
        const QByteArray kept = format.property(kRtfFieldInstruction).toByteArray();
        // A kept instruction is reused only while the address it yields still equals the run's
        // href; an edited link gets a fresh HYPERLINK instruction.
        if (!kept.isEmpty() && QString::fromStdU16String(HyperlinkTarget(
                                   std::string_view(kept.constData(), std::size_t(kept.size())))) == href)
            return kept;
        QByteArray instruction = "HYPERLINK \"";
        // The instruction is Windows-1252: other characters of the address go
        // percent-encoded (as UTF-8), which names the same address.
        for (const char32_t c : href.toUcs4()) {
            if (const auto byte = UnicodeToCp1252(c)) {
                // Quotes and backslashes inside the address are escaped for the field instruction;
                // AppendBytes later escapes the backslash again for RTF.
                if (*byte == '"' || *byte == '\\') instruction += '\\';
                instruction += char(*byte);
            } else {
                // Example: U+4E2D has no Windows-1252 byte, so its UTF-8 bytes are added as
                // "%E4%B8%AD".
                instruction += QString::fromUcs4(&c, 1).toUtf8().toPercentEncoding();
            }
        }
        return instruction + "\"";
    }

    void WriteRuns(const QTextBlock& block) {
        QByteArray openField;  // instruction of the field being written
        QString openHref;
        // Closes both the field result group and the field group opened below; does nothing
        // outside a field.
        auto closeField = [&] {
            if (openHref.isEmpty()) return;
            FBody += "}}";
            openHref.clear();
            FDelimit = false;
        };
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) continue;
            const QTextCharFormat format = fragment.charFormat();
            const QString href = format.isAnchor() ? format.anchorHref() : QString();
            const QByteArray instruction = href.isEmpty() ? QByteArray() : Instruction(format);
            // Consecutive runs with the same address and instruction share one field, so a link
            // split into several formatted runs stays one field.
            if (href != openHref || instruction != openField) {
                closeField();
                if (!href.isEmpty()) {
                    FBody += "{\\field{\\*\\fldinst{";
                    AppendBytes(FBody, instruction.toStdString());
                    FBody += "}}{\\fldrslt";
                    openHref = href;
                    openField = instruction;
                    FDelimit = true;
                }
            }
            // Run bookmarks are written before the run's group, so they sit where the run's text
            // starts.
            WriteBookmarks(format);
            const QByteArray words = RunWords(format);
            // A run with no words outside a field is written bare; every other run is its own
            // group, so its words end at the closing brace and need no resetting.
            if (words.isEmpty() && openHref.isEmpty()) {
                WriteText(fragment.text(), format);
            } else {
                FBody += "{" + words;
                FDelimit = !words.isEmpty();
                WriteText(fragment.text(), format);
                FBody += "}";
                FDelimit = false;
            }
        }
        closeField();
    }

    // Bookmarks start where their text does (once: a run split by edits
    // carries the name on each part).
    void WriteBookmarks(const QTextFormat& format) {
        for (const QString& name : format.property(kRtfBookmarks).toStringList()) {
            // FBookmarks spans the whole document, so each name is written once, at its first
            // place; start and end marks go out together there.
            if (FBookmarks.contains(name)) continue;
            FBookmarks.insert(name);
            const std::string bytes = Utf16ToCp1252(name.toStdU16String());
            FBody += "{\\*\\bkmkstart ";
            AppendBytes(FBody, bytes);
            FBody += "}{\\*\\bkmkend ";
            AppendBytes(FBody, bytes);
            FBody += "}";
            FDelimit = false;
        }
    }

    void WriteText(const QString& text, const QTextCharFormat& format) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t u = text[i].unicode();
            // Tabs are written as "\tab", since AppendBytes would otherwise escape them as a hex
            // byte.
            if (u == '\t') {
                Word("\\tab");
                continue;
            }
            if (u == 0x2028) {
                // A property switched on and off again starts a run here
                // without changing the text's formatting.
                if (format.boolProperty(kRtfBreakRunStart))
                    Word(format.fontStrikeOut() ? "\\strike0\\strike" : "\\strike\\strike0");
                Word("\\line");
                continue;
            }
            // Objects, frame marks and control characters are no text.
            if (u < 32 || u == 0x2029 || u == 0xfffc || u == 0xfdd0 || u == 0xfdd1) continue;
            // The space that ends a control word is written only right before text, so runs of
            // control words stay unbroken.
            if (FDelimit) {
                FBody += ' ';
                FDelimit = false;
            }
            if (u == '\\' || u == '{' || u == '}') {
                FBody += '\\';
                FBody += char(u);
            } else if (u < 127) {
                FBody += char(u);
            } else {
                FBody += "\\u" + QByteArray::number(u > 32767 ? int(u) - 65536 : int(u));
                const bool surrogate = u >= 0xd800 && u <= 0xdfff;
                const auto byte = surrogate ? std::nullopt : UnicodeToCp1252(u);
                if (byte) {
                    AppendBytes(FBody, std::string(1, char(*byte)));
                } else {
                    FBody += '?';
                }
            }
        }
    }

    // Referenced, not copied: the document must outlive the writer, as it does inside WriteRtf.
    const QTextDocument& FDocument;
    QByteArray FBody;
    // Set by every control word, cleared after closing braces and after text, which need no space.
    bool FDelimit = false;  // the body ends with a control word: text needs a space first
    // Font table in first-use order; position is the "\f" number.
    std::vector<TFont> FFonts;
    // Colour table in first-use order; position plus one is the "\cf", "\cb" or "\highlight"
    // number.
    std::vector<QRgb> FColors;
    QHash<QString, int> FFontIndex;
    QHash<QRgb, int> FColorIndex;
    QSet<QString> FBookmarks;
    // Filled by AssignListForms and read by WriteBlock; keyed by list pointer, so it is valid only
    // for this document.
    std::map<const QTextList*, TListForm> FForms;
    // Per Word list, its levels' numbering (the first item of a level decides).
    std::map<int, std::map<int, TListLevel>> FWordLists;
};

}  // namespace

// A fresh writer per call, so tables, bookmarks and list numbers never carry over between
// documents.
QByteArray WriteRtf(const QTextDocument& document) { return TRtfWriter(document).Write(); }

}  // namespace kl

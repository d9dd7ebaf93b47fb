// What the loaded RTF said exactly, kept as user properties on the Qt formats
// so a text saves back as it was read: Qt's formats round sizes and indents
// and have no place for a font's family and character set or a field's
// instruction. The writer trusts a kept value only while the visible value
// still matches it (the user has not changed it since).
#pragma once

#include <QTextFormat>

namespace kl {

enum TRtfProperty : int {
    // QTextCharFormat
    kRtfHalfPoints = QTextFormat::UserProperty + 0x5200,  // int: "\fs" as written
    kRtfPlain,                                            // bool: the run follows a "\plain"
    kRtfFontName,                                         // QString: the font's name as written
    kRtfFontFamily,                                       // int: 0 \fnil .. 7 \fbidi
    kRtfFontCharset,                                      // int: "\fcharset"
    kRtfFieldInstruction,                                 // QByteArray: a HYPERLINK field's instruction as read
    kRtfBackground,                                       // QColor: "\cb"
    kRtfHighlight,                                        // QColor: "\highlight"
    kRtfRightToLeft,                                      // bool: "\rtlch"
    kRtfBookmarks,      // QStringList: bookmarks starting at this text (on a block: at its end)
    kRtfBreakRunStart,  // bool: a line break read as a run of its own though formatted like the text before
    // QTextBlockFormat: indents in twips
    kRtfLeftIndent,
    kRtfRightIndent,
    kRtfFirstIndent,
    // QTextListFormat
    kRtfListId,     // int: the "\ls" list of a Word list; absent: a "\pn" list or one made in the editor
    kRtfListStart,  // int: the first number as written (0: not given)
    kRtfListLevel,  // int: "\pnlvl" of a "\pn" list (1..9; 10 \pnlvlbody, 11 \pnlvlblt)
    // The root frame's QTextFrameFormat: the document's default font ("\deff")
    kRtfDefaultFontName,
    kRtfDefaultFontFamily,
    kRtfDefaultFontCharset,
};

// Twips per pixel of the editor's indents (1440 twips an inch at 96 pixels).
inline constexpr double kTwipsPerPixel = 15.0;

}  // namespace kl

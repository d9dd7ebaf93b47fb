/*
 * Sets the builder's conversion options on one converter; it must be called before that
 * converter's Convert to take effect.
 */
#include "converter/BuilderSettings.h"

#include "converter/Converter.h"

namespace kl {

void ConfigureBuilderConverter(TKWQuenbyXHTML& converter) {
    // Replaces the translator, because the type differs from the constructor's Strict default.
    converter.SetDocumentType(dtXHTML_10_Transitional);
    converter.SetConvertHyperlinks(true);
    converter.SetHyperlinkOptions(THyperlinkOptions{hoUseHyperlinkList});
    converter.SetConvertTables(true);
    converter.SetConvertCellFormats(true);
    converter.SetConvertLists(true);
    // An item sits on a page under the page's own h1.
    converter.SetConvertHeadings(true);
    // Outline level 1 becomes h2, leaving h1 to the page.
    converter.SetHeadingOffset(1);
    converter.SetConvertNotes(true);
    converter.SetKeepUngroupedFonts(true);
    // Convert then gives only body markup, with no head or foot.
    converter.OptionsHead().SetAddOuterHTML(false);
    TQxOptionsOptimize& optimize = converter.OptionsOptimize();
    optimize.SetIncludeDefaultFontStyle(true);
    optimize.SetDefaultFontName("Arial,Helvetica,sans-serif");
    optimize.SetDefaultFontSize(10);
}

}  // namespace kl

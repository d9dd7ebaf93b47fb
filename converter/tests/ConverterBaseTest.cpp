// The converter component: option defaults and setters, logging, font
// replacement, element markup and run encoding with hyperlinks.
#include <gtest/gtest.h>

#include <vector>

#include "common/KestError.h"
#include "converter/Converter.h"
#include "converter/document/TextNode.h"
#include "converter/html/XhtmlTranslators.h"

namespace kl {
namespace {

// Pins the defaults of a fresh converter. Of the switches checked, only pretty indents, doc type
// and XML declaration are on. The font conversion set has bit value 31 without opFontHLColor, and
// Version ignores SetVersion. The head options name themselves TQxOptionsHead and have the
// converter as owner.
TEST(QxBase, PublishedDefaults) {
    TKWQuenbyXHTML c;
    EXPECT_FALSE(c.ConvertEmptyParagraphs());
    EXPECT_FALSE(c.ConvertHyperlinks());
    EXPECT_FALSE(c.ConvertIndent());
    EXPECT_FALSE(c.ConvertLanguage());
    EXPECT_FALSE(c.ConvertPictures());
    EXPECT_FALSE(c.ConvertSpaces());
    EXPECT_FALSE(c.ConvertToPlainText());
    EXPECT_TRUE(c.ConvertUsingPrettyIndents());
    EXPECT_FALSE(c.DebugMode());
    EXPECT_EQ(c.DefaultLanguage(), "");
    EXPECT_EQ(c.DocumentType(), dtXHTML_10_Strict);
    EXPECT_EQ(c.Translator().DocTypeName(), "XHTML 1.0 Strict");
    EXPECT_TRUE(c.ElementClasses().Empty());
    EXPECT_TRUE(c.ElementStyles().Empty());
    EXPECT_EQ(c.FontConversionOptions().Bits(), 31);
    EXPECT_FALSE(c.FontConversionOptions().Contains(opFontHLColor));
    EXPECT_EQ(c.FontSizeScale(), fsPoint);
    EXPECT_TRUE(c.HyperlinkList().Empty());
    EXPECT_TRUE(c.HyperlinkOptions().Empty());
    EXPECT_TRUE(c.IncludeDocType());
    EXPECT_TRUE(c.IncludeXMLDeclaration());
    EXPECT_EQ(c.LogLevel(), logInfo);
    EXPECT_EQ(c.ReplaceFonts().Lines(),
              (std::vector<std::string>{"Arial=Arial,Helvetica,sans-serif", "Courier=Courier,monospace",
                                        "Symbol=Symbol", "Times=Times,serif"}));
    EXPECT_EQ(c.TabString(), "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;");
    EXPECT_EQ(c.Version(), "4.5");
    c.SetVersion("9.9");
    EXPECT_EQ(c.Version(), "4.5");
    EXPECT_EQ(c.ClassName(), "TKWQuenbyXHTML");

    const TQxOptionsHead& h = c.OptionsHead();
    EXPECT_TRUE(h.AddOuterHTML());
    EXPECT_EQ(h.DocumentTitle(), "Untitled document");
    EXPECT_EQ(h.MetaContentType(), "text/html; charset=UTF-8");
    EXPECT_EQ(h.MetaOptions(), TMetaOptions{moMetaGenerator});
    EXPECT_TRUE(h.HeadTags().Empty() && h.MetaTags().Empty() && h.StyleSheetInclude().Empty());
    EXPECT_EQ(h.MetaAuthor() + h.MetaDescription() + h.MetaKeywords() + h.StyleSheetLink(), "");
    EXPECT_EQ(h.Name(), "TQxOptionsHead");
    EXPECT_EQ(h.Owner(), &c);
    const TQxOptionsOptimize& o = c.OptionsOptimize();
    EXPECT_EQ(o.DefaultFontColor(), "#000000");
    EXPECT_EQ(o.DefaultFontName(), "Times,serif");
    EXPECT_EQ(o.DefaultFontSize(), 12);
    EXPECT_FALSE(o.IncludeDefaultFontStyle());
}

// Setting the current type again keeps the very same translator object. An out-of-range type is
// ignored, and both the type and the translator stay as they were.
TEST(QxBase, SettersWithBehaviour) {
    TKWQuenbyXHTML c;
    IQxTranslator* before = &c.Translator();
    c.SetDocumentType(dtXHTML_10_Strict);
    EXPECT_EQ(&c.Translator(), before) << "same type keeps the translator";
    c.SetDocumentType(dtHTML_401_Transitional);
    EXPECT_EQ(c.Translator().DocTypeName(), "HTML 4.01 Transitional");
    c.SetDocumentType(static_cast<TDocumentType>(200));
    EXPECT_EQ(c.DocumentType(), dtHTML_401_Transitional);
    EXPECT_EQ(c.Translator().DocTypeName(), "HTML 4.01 Transitional");

    // Only true is refused, with an EKestError whose text names the missing build symbol; false is
    // accepted.
    try {
        c.SetDebugMode(true);
        FAIL() << "DebugMode true must throw";
    } catch (const EKestError& e) {
        EXPECT_STREQ(e.what(), "Please compile with symbol QX_DEBUG first");
    }
    EXPECT_NO_THROW(c.SetDebugMode(false));

    // PictureAdapter returns null while picture conversion is off. Once it is on, the unassigned
    // adapter makes the getter throw. The inner catch checks the message and rethrows so
    // EXPECT_THROW still sees the EKestError.
    EXPECT_EQ(c.PictureAdapter(), nullptr);
    c.SetConvertPictures(true);
    EXPECT_THROW(
        {
            try {
                (void)c.PictureAdapter();
            } catch (const EKestError& e) {
                EXPECT_STREQ(e.what(), "Property TQxBase.PictureAdapter is not assigned");
                throw;
            }
        },
        EKestError);

    // SetOptionsHead takes ownership of a new head, whose title then shows through OptionsHead.
    // Passing nullptr is ignored, so the earlier replacement stays.
    auto head = std::make_unique<TQxOptionsHead>(&c);
    head->SetDocumentTitle("Replaced");
    c.SetOptionsHead(std::move(head));
    EXPECT_EQ(c.OptionsHead().DocumentTitle(), "Replaced");
    c.SetOptionsHead(nullptr);
    EXPECT_EQ(c.OptionsHead().DocumentTitle(), "Replaced");

    // After SetHyperlinkList the list is edited through HyperlinkList, so the one given line plus
    // the added one make 2.
    c.SetHyperlinkList(TStringList{"a=b"});
    c.HyperlinkList().Add("c=d");
    EXPECT_EQ(c.HyperlinkList().Count(), 2u);
}

// LogMessage with no OnLog handler does nothing. With a handler, only messages at or above the log
// level pass, with the converter as sender. At warning level, three of the five levels sent
// arrive: warning, error and fatal, in that order.
TEST(QxBase, LogMessageHonoursLevel) {
    TKWQuenbyXHTML c;
    std::vector<std::pair<TLogLevel, std::string>> seen;
    c.LogMessage(logError, "nobody listens");  // no handler: nothing happens
    c.OnLog = [&](TObject* sender, TLogLevel level, const std::string& text) {
        EXPECT_EQ(sender, &c);
        seen.emplace_back(level, text);
    };
    c.SetLogLevel(logWarning);
    for (TLogLevel l : {logDebug, logInfo, logWarning, logError, logFatal}) c.LogMessage(l, EnumName(l));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].second, "logWarning");
    EXPECT_EQ(seen[2].first, logFatal);
}

// The default ReplaceFonts entries match the start of a name, with case mattering. Times New Roman
// starts with Times and Arial Black with Arial. Lowercase arial and the unlisted Verdana stay as
// they are, and an empty name stays empty.
TEST(QxBase, ReplaceFontName) {
    static const struct {
        const char* name;
        const char* expected;
    } kDefaults[] = {
        {"Times New Roman", "Times,serif"},
        {"Arial Black", "Arial,Helvetica,sans-serif"},
        {"arial", "arial"},
        {"Courier New", "Courier,monospace"},
        {"Symbol", "Symbol"},
        {"Verdana", "Verdana"},
        {"", ""},
    };
    TKWQuenbyXHTML c;
    for (const auto& k : kDefaults) {
        SCOPED_TRACE(k.name);
        std::string name = k.name;
        c.ReplaceFontName(name);
        EXPECT_EQ(name, k.expected);
    }
    // Later lines see the replaced name: the last match wins.
    c.SetReplaceFonts(TStringList{"Helv=Helvetica", "Helvetica=Arial", "=never", "Ari=X"});
    // Trace: Helv matches Helv and becomes Helvetica, the next line turns that into Arial, and
    // Arial starts with Ari, so it becomes X. The entry with an empty name never applies.
    std::string name = "Helv";
    c.ReplaceFontName(name);
    EXPECT_EQ(name, "X");
    // With the list empty the name is unchanged. An OnReplaceFont handler then receives the
    // current name by reference and sets the result itself.
    c.ReplaceFonts().Clear();
    name = "Times";
    c.ReplaceFontName(name);
    EXPECT_EQ(name, "Times");
    c.OnReplaceFont = [](TObject*, std::string& n) { n = "Handled " + n; };
    c.ReplaceFontName(name);
    EXPECT_EQ(name, "Handled Times");
}

// Element classes and styles are looked up by tag name regardless of case, so P matches p, and
// they are placed on the start tags. Class values get quotes escaped, but a style value that
// already holds a reference is left as written. A tag with no entry gets an empty attribute
// string. The line break follows the type: XHTML closes br with a slash and HTML 4.01 does not.
TEST(QxBase, ElementMarkup) {
    TKWQuenbyXHTML c;
    EXPECT_EQ(c.EmptyParagraphMarkup(), "    <p>\r\n    </p>\r\n");
    EXPECT_EQ(c.LineBreakMarkup(), "<br />");
    c.ElementClasses().Add("P=body");
    c.ElementClasses().Add("li=item \"x\"");
    c.ElementStyles().Add("p=margin:0");
    c.ElementStyles().Add("br=clear:both");
    c.ElementStyles().Add("ul=a&amp;b");
    EXPECT_EQ(c.ClassAttribute("p"), " class=\"body\"");
    EXPECT_EQ(c.ClassAttribute("ol"), "");
    EXPECT_EQ(c.EmptyParagraphMarkup(), "    <p class=\"body\" style=\"margin:0\">\r\n    </p>\r\n");
    EXPECT_EQ(c.ListItemStart(), "<li class=\"item &quot;x&quot;\">");
    EXPECT_EQ(c.UnorderedListStart(), "<ul style=\"a&amp;b\">") << "references stay as written";
    EXPECT_EQ(c.OrderedListStart(), "<ol>");
    c.SetDocumentType(dtHTML_401_Transitional);
    EXPECT_EQ(c.LineBreakMarkup(), "<br style=\"clear:both\">");
}

// A run as the document builder leaves it.
std::unique_ptr<TTextNode> MakeRun(std::u16string text, std::uint8_t style = 0, std::string color = "") {
    // Style and colour are set on the character properties, which EncodeRun reads to decide on
    // links and spans. The defaults give a plain run with no colour.
    auto run = std::make_unique<TTextNode>();
    run->SetText(std::move(text));
    run->CharacterProperties().Style = style;
    run->CharacterProperties().Color = std::move(color);
    return run;
}

// Every case encodes a blue underlined run with hyperlink conversion on and two list entries. The
// list matches ignoring case and compares escaped forms, so R&D finds R&amp;D. Without
// hoUseHyperlinkList the text links to itself. hoRequireHTTP leaves non-http text plain, and a
// leading @ is not taken as mail. target="_blank" appears only for types that have the attribute,
// and never on mail links.
TEST(QxBase, HyperlinkOptions) {
    static const struct {
        const char* title;
        THyperlinkOptions options;
        TDocumentType type;
        const char16_t* text;
        const char* expected;
        bool warns;
    } kCases[] = {
        {"listed text links to the listed URL",
         {hoUseHyperlinkList},
         dtXHTML_10_Strict,
         u"Home page",
         "<a href=\"index.html?a=1&amp;b=2\">Home page</a>",
         false},
        {"list lookup ignores case",
         {hoUseHyperlinkList},
         dtXHTML_10_Strict,
         u"home PAGE",
         "<a href=\"index.html?a=1&amp;b=2\">home PAGE</a>",
         false},
        {"unlisted text links to itself and warns",
         {hoUseHyperlinkList},
         dtXHTML_10_Strict,
         u"Elsewhere",
         "<a href=\"Elsewhere\">Elsewhere</a>",
         true},
        {"listed name with an escaped character",
         {hoUseHyperlinkList},
         dtXHTML_10_Strict,
         u"R&D",
         "<a href=\"rd.html\">R&amp;D</a>",
         false},
        {"no option: link to own text",
         {},
         dtXHTML_10_Strict,
         u"http://x.org/?a=\"1\"",
         "<a href=\"http://x.org/?a=&quot;1&quot;\">http://x.org/?a=&quot;1&quot;</a>",
         false},
        {"require http: other text stays", {hoRequireHTTP}, dtXHTML_10_Strict, u"www.x.org", "www.x.org", false},
        {"require http: http text links",
         {hoRequireHTTP},
         dtXHTML_10_Strict,
         u"http://x.org",
         "<a href=\"http://x.org\">http://x.org</a>",
         false},
        {"mail link",
         {hoReplaceEMailLinks},
         dtXHTML_10_Strict,
         u"me@x.org",
         "<a href=\"mailto:me@x.org\">me@x.org</a>",
         false},
        {"at sign first is no mail link",
         {hoReplaceEMailLinks, hoRequireHTTP},
         dtXHTML_10_Strict,
         u"@x.org",
         "@x.org",
         false},
        {"new browser where target exists",
         {hoOpenInNewBrowser},
         dtXHTML_10_Transitional,
         u"a",
         "<a href=\"a\" target=\"_blank\">a</a>",
         false},
        {"new browser where target does not exist",
         {hoOpenInNewBrowser},
         dtXHTML_10_Strict,
         u"a",
         "<a href=\"a\">a</a>",
         false},
        {"mail links get no target",
         {hoOpenInNewBrowser, hoReplaceEMailLinks},
         dtHTML_401_Transitional,
         u"a@b",
         "<a href=\"mailto:a@b\">a@b</a>",
         false},
        {"listed link with target",
         {hoUseHyperlinkList, hoOpenInNewBrowser},
         dtHTML_401_Transitional,
         u"Home page",
         "<a href=\"index.html?a=1&amp;b=2\" target=\"_blank\">Home page</a>",
         false},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.title);
        TKWQuenbyXHTML c;
        c.SetDocumentType(k.type);
        c.SetConvertHyperlinks(true);
        c.SetHyperlinkOptions(k.options);
        c.HyperlinkList().Add("Home page=index.html?a=1&b=2");
        c.HyperlinkList().Add("R&amp;D=rd.html");
        std::vector<std::string> warnings;
        c.OnLog = [&](TObject*, TLogLevel l, const std::string& t) {
            if (l == logWarning) warnings.push_back(t);
        };
        // Making the run a link clears its colour and underline, so a second pass cannot link it
        // again. The warning for an unlisted text is logged once across both passes.
        auto run = MakeRun(k.text, kStyleUnderline, "#0000ff");
        EXPECT_EQ(c.EncodeRun(*run), k.expected);
        EXPECT_EQ(run->CharacterProperties().Color, "");
        EXPECT_EQ(run->CharacterProperties().Style & kStyleUnderline, 0);
        // A second encoding (the trailing-paragraph pass) gives the same markup.
        EXPECT_EQ(c.EncodeRun(*run), k.expected);
        if (k.warns) {
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_EQ(warnings[0], std::string("Unknown hyperlink text: \"") + "Elsewhere" + "\"");
        } else {
            EXPECT_TRUE(warnings.empty());
        }
    }
}

// A run becomes a link only with the option on, underline set and colour exactly #0000ff in
// lowercase; otherwise style and colour go into a span. Other styles such as bold stay on a span
// wrapped around the link.
TEST(QxBase, LinksNeedBlueUnderlineAndTheOption) {
    static const struct {
        bool convert;
        std::uint8_t style;
        const char* color;
        const char* expected;
    } kCases[] = {
        {true, kStyleUnderline, "#0000ff", "<a href=\"x\">x</a>"},
        {false, kStyleUnderline, "#0000ff",
         "<span style=\r\n      \"text-decoration:underline;color:#0000ff;\">x</span>"},
        {true, 0, "#0000ff", "<span style=\r\n      \"color:#0000ff;\">x</span>"},
        {true, kStyleUnderline, "#0000FF",
         "<span style=\r\n      \"text-decoration:underline;color:#0000FF;\">x</span>"},
        {true, kStyleUnderline | kStyleBold, "#0000ff",
         "<span style=\r\n      \"font-weight:bold;\"><a href=\"x\">x</a></span>"},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.expected);
        TKWQuenbyXHTML c;
        c.SetConvertHyperlinks(k.convert);
        auto run = MakeRun(u"x", k.style, k.color);
        EXPECT_EQ(c.EncodeRun(*run), k.expected);
    }
}

// A hyperlink stored on the run is used as href even though ConvertHyperlinks is off. Both href
// and text are escaped, the transitional type adds the target, and encoding again gives the same
// single link.
TEST(QxBase, FieldHyperlinkIsEscapedAndLinked) {
    TKWQuenbyXHTML c;
    c.SetDocumentType(dtXHTML_10_Transitional);
    c.SetHyperlinkOptions({hoOpenInNewBrowser});
    auto run = MakeRun(u"Q&A", kStyleUnderline, "#0000ff");
    run->CharacterProperties().Hyperlink = u"http://x.org/?a=1&b=\"2\"";
    const std::string expected = "<a href=\"http://x.org/?a=1&amp;b=&quot;2&quot;\" target=\"_blank\">Q&amp;A</a>";
    EXPECT_EQ(c.EncodeRun(*run), expected);
    EXPECT_EQ(c.EncodeRun(*run), expected) << "no second link on a second pass";
}

// The OnHyperlink handler receives the already escaped text, and its result is the whole output,
// with no anchor built around it.
TEST(QxBase, OnHyperlinkReplacesTheBuiltInMarkup) {
    TKWQuenbyXHTML c;
    c.SetConvertHyperlinks(true);
    c.SetHyperlinkOptions({hoUseHyperlinkList});
    c.OnHyperlink = [&](TObject* sender, std::u16string& text) {
        EXPECT_EQ(sender, &c);
        text = u"[" + text + u"]";
    };
    auto run = MakeRun(u"a<b", kStyleUnderline, "#0000ff");
    EXPECT_EQ(c.EncodeRun(*run), "[a&lt;b]");
}

// With the default font style included, a run in the default font, colour and size needs no span.
// Symbol-font text is mapped to Greek and written as numeric references, unless the run is already
// encoded markup. ConvertSpaces turns runs of spaces into non-breaking references, numeric for XML
// types and &nbsp; for HTML, while a single trailing space stays.
TEST(QxBase, RunEncodingOptimisationsAndEvents) {
    TKWQuenbyXHTML c;
    c.OptionsOptimize().SetIncludeDefaultFontStyle(true);
    auto plain = MakeRun(u"x");
    plain->CharacterProperties().FontName = "Times,serif";
    plain->CharacterProperties().Color = "#000000";
    plain->CharacterProperties().FontSize = 12;
    EXPECT_EQ(c.EncodeRun(*plain), "x") << "default font, colour and size need no span";

    auto symbol = MakeRun(u"abc <");
    symbol->CharacterProperties().FontName = "Symbol";
    EXPECT_EQ(c.EncodeRun(*symbol), "&#945;&#946;&#947; &lt;");
    auto lineBreak = MakeRun(u"<br />");
    lineBreak->SetEncoded(true);
    lineBreak->CharacterProperties().FontName = "Symbol";
    EXPECT_EQ(c.EncodeRun(*lineBreak), "<br />") << "markup in the Symbol font stays markup";

    c.SetConvertSpaces(true);
    auto spaces = MakeRun(u"a   b  c ");
    EXPECT_EQ(c.EncodeRun(*spaces), "a&#160;&#160; b&#160;&#160;c ") << "XML types: numeric references";
    c.SetDocumentType(dtHTML_401_Strict);
    auto htmlSpaces = MakeRun(u"a   b");
    EXPECT_EQ(c.EncodeRun(*htmlSpaces), "a&nbsp;&nbsp; b");
    c.SetDocumentType(dtXHTML_10_Strict);

    // Each EncodeRun fires OnBeforeEncode once before encoding and OnAfterEncode once after. Text
    // changed by the after handler is what EncodeRun returns.
    int before = 0, after = 0;
    c.OnBeforeEncode = [&](TObject*, ISimpleDomTextNode& run) {
        ++before;
        EXPECT_FALSE(run.GetEncoded());
    };
    c.OnAfterEncode = [&](TObject*, ISimpleDomTextNode& run) {
        ++after;
        EXPECT_TRUE(run.GetEncoded());
        run.SetText(run.GetText() + u"!");
    };
    auto run = MakeRun(u"y");
    EXPECT_EQ(c.EncodeRun(*run), "y!");
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
}

}  // namespace
}  // namespace kl

namespace kl {
namespace {

// HyperlinkTarget follows the list as it changes through Add, SetHyperlinkList and SetText, so a
// name from a replaced list stops matching at once. Names match ignoring case, an unknown name
// gives an empty string, and of two lines with the same name the earlier one wins.
TEST(QxBase, HyperlinkTargetFollowsListChanges) {
    TKWQuenbyXHTML c;
    EXPECT_EQ(c.HyperlinkTarget("a"), "");
    c.HyperlinkList().Add("Home=index.html");
    c.HyperlinkList().Add("HOME=second.html");  // the first line of a name wins
    c.HyperlinkList().Add("Mail=mailto:x@y");
    EXPECT_EQ(c.HyperlinkTarget("home"), "index.html");
    EXPECT_EQ(c.HyperlinkTarget("mail"), "mailto:x@y");
    EXPECT_EQ(c.HyperlinkTarget("Other"), "");
    c.HyperlinkList().Add("Other=o.html");
    EXPECT_EQ(c.HyperlinkTarget("Other"), "o.html");
    c.SetHyperlinkList(TStringList{"News=n.html"});
    EXPECT_EQ(c.HyperlinkTarget("Home"), "");
    EXPECT_EQ(c.HyperlinkTarget("news"), "n.html");
    c.HyperlinkList().SetText("A=1\r\nB=2\r\n");
    EXPECT_EQ(c.HyperlinkTarget("b"), "2");
    EXPECT_EQ(c.HyperlinkTarget("news"), "");
}

// Each case writes the list name one way and looks it up by link text written another way. A match
// is found when both sides decode to the same characters ignoring case, and a list byte above 127
// is read by its value, so 0xE9 equals &#233;.
TEST(QxBase, HyperlinkTargetMatchesNamesSpelledWithOrWithoutReferences) {
    // Link texts arrive escaped ("Q&amp;A", "&#8364;"); list names are
    // written by the builder, which escapes only bytes above 127.
    static const struct {
        const char* listName;
        const char* linkText;
    } kCases[] = {
        {"Q&A", "Q&amp;A"},
        {"q&amp;a", "Q&amp;A"},
        {"Caf\xe9", "Caf&#233;"},
        {"Caf&#233;", "CAF&#233;"},
        {"Price &#128;5", "Price &#8364;5"},
        {"\"Quoted\" <b>", "&quot;Quoted&quot; &lt;b&gt;"},
        {"It's", "It&apos;s"},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.listName);
        TKWQuenbyXHTML c;
        c.HyperlinkList().Add(std::string(k.listName) + "=target.html");
        EXPECT_EQ(c.HyperlinkTarget(k.linkText), "target.html");
    }
    // A name written exactly like the link text wins over a looser match.
    TKWQuenbyXHTML c;
    // Trace: a&amp;b matches both lines loosely, but the second line is written exactly like the
    // link text and wins even though it comes later. a&amp;c matches neither line, so the result
    // is empty.
    c.HyperlinkList().Add("a&b=loose.html");
    c.HyperlinkList().Add("a&amp;b=exact.html");
    EXPECT_EQ(c.HyperlinkTarget("a&amp;b"), "exact.html");
    EXPECT_EQ(c.HyperlinkTarget("a&amp;c"), "");
}

}  // namespace
}  // namespace kl

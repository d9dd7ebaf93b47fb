// The news feeds of a "NEWS" collection: Atom ("NEWS-atom.xml") and RSS 0.90
// RDF ("NEWS.rdf.xml"), both declared ISO-8859-1, lines ending CR LF.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kl {

class TWebItem;

// What both feeds show, as loaded from the database (Windows-1252 text).
struct TFeedInput {
    std::string ProjectName;
    std::string RemoteRoot;
    std::string LinkPage = "index.html";  // page that holds the item anchors
    std::vector<const TWebItem*> Items;   // in the collection's order
};

// The Atom feed. `content` is the rendered collection (placeholders already
// replaced), shown in every entry; `updated` the build time text.
[[nodiscard]] std::string ComposeAtomFeed(const TFeedInput& input, std::string_view content, std::string_view updated);
// The RDF feed.
[[nodiscard]] std::string ComposeRdfFeed(const TFeedInput& input);

// Markup made fit for an ISO-8859-1 XML file: bytes 128-159 become
// references to their Windows-1252 characters, control characters are
// dropped and common HTML entity names become numeric references.
[[nodiscard]] std::string FeedMarkup(std::string_view markup);

// True when `markup` is well-formed XML content (balanced elements, quoted
// unique attributes, known entity references only, no prefixes other than
// xml and xmlns, no DOCTYPE).
[[nodiscard]] bool IsWellFormedFragment(std::string_view markup);

// Every CR, LF or CR LF written as CR LF.
[[nodiscard]] std::string NormalizeLineBreaks(std::string_view text);

}  // namespace kl

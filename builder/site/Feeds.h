// The news feeds of a "NEWS" collection: Atom ("NEWS-atom.xml") and RSS 0.90
// RDF ("NEWS.rdf.xml"), both declared ISO-8859-1, lines ending CR LF.
#pragma once

#include <cstdint>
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
    int32_t ProjectId = 0;                // names the feed when there is no remote root
    std::string Code = "NEWS";            // the collection code, which names the feed file
};

// What one Atom entry shows: its item rendered through the "ATOM" template
// (placeholders already replaced) and its <updated> text.
struct TAtomEntry {
    std::string Content;
    std::string Updated;
};

// True when the remote root is empty or blank: the feed then has no address
// to build ids and links from.
[[nodiscard]] bool HasNoRemoteRoot(const TFeedInput& input);

// The Atom feed: one entry per item of `input`, entries[i] for Items[i];
// `updated` is the feed's own time text. Relative links in the content
// resolve against the remote root (xml:base). Without a remote root the ids
// are tag: URIs of the project and the links stay relative.
[[nodiscard]] std::string ComposeAtomFeed(const TFeedInput& input, const std::vector<TAtomEntry>& entries,
                                          std::string_view updated);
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

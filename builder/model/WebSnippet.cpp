/*
 * Expands snippet placeholders in a text and refuses snippets that come back to themselves or that
 * would make the text exceed kMaxOutputBytes. Add empties the loop cache. Loops rebuilds that
 * cache on the next use, using a graph in which snippet a points to snippet b when a's text holds
 * b's placeholder. Replace reads the cache before each substitution, runs at most four passes, and
 * then fills in the two time stamps.
 */
#include "builder/model/WebSnippet.h"

#include "builder/site/Placeholders.h"
#include "common/Cp1252.h"
#include "common/KestError.h"

namespace kl {

namespace {

// Size of `text` once every occurrence of `placeholder` (case ignored) is
// `replacementSize` bytes long, counted without building it.
std::size_t SizeAfter(std::string_view text, std::string_view placeholder, std::size_t replacementSize) {
    // Each match swaps placeholder.size() bytes for replacementSize bytes. For example, text
    // "x%A%y%a%" (8 bytes), placeholder "%A%" and a 10-byte replacement give two case-ignored
    // matches, so 8-3+10-3+10 = 22. The search resumes after each match, so overlapping
    // occurrences count once.
    std::size_t size = text.size();
    for (std::size_t at = FindNoCase(text, placeholder); at != std::string::npos;
         at = FindNoCase(text, placeholder, at + placeholder.size()))
        size = size - placeholder.size() + replacementSize;
    return size;
}

}  // namespace

TWebSnippet& TWebSnippetCollection::Add(std::unique_ptr<TWebSnippet> snippet) {
    // An empty cache no longer matches FItems.size(), which forces Loops to recompute on its next
    // call.
    FLoops.clear();
    FItems.push_back(std::move(snippet));
    return *FItems.back();
}

const std::vector<std::string>& TWebSnippetCollection::Loops() const {
    // A matching size means the cache is current. With no snippets, both sizes are 0 and the empty
    // table is returned.
    if (FLoops.size() == FItems.size()) return FLoops;
    // uses[a] = the snippets whose placeholder a's text holds (exact case, as
    // the replacement checks it).
    const std::size_t n = FItems.size();
    std::vector<std::vector<std::size_t>> uses(n);
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = 0; b < n; ++b)
            if (FItems[a]->Text.find("%" + FItems[b]->Name + "%") != std::string::npos) uses[a].push_back(b);
    // An empty name means no loop. The search runs once per snippet, so its cost grows with the
    // number of snippets times the edges reached.
    FLoops.assign(n, std::string());
    for (std::size_t start = 0; start < n; ++start) {
        // Breadth-first from start's direct uses; reaching start again is a loop.
        std::vector<bool> seen(n, false);
        std::vector<std::pair<std::size_t, std::size_t>> queue;  // (snippet, first step from start)
        // Each direct use is tagged as its own first step, so a loop that is found can name the
        // neighbour it leaves through. For example, if A uses B and B uses A, the queue is (B,B),
        // then (A,B), so FLoops[A] = "B". A snippet that holds its own placeholder gets first ==
        // start and is reported as using itself.
        for (const std::size_t b : uses[start]) queue.emplace_back(b, b);
        for (std::size_t q = 0; q < queue.size() && FLoops[start].empty(); ++q) {
            const auto [at, first] = queue[q];
            if (at == start) {
                FLoops[start] = FItems[first]->Name;
                break;
            }
            // Marking visited snippets ends the search on cycles that do not pass through start,
            // such as B and C using each other when reached from A.
            if (seen[at]) continue;
            seen[at] = true;
            for (const std::size_t b : uses[at]) queue.emplace_back(b, first);
        }
    }
    return FLoops;
}

std::string TWebSnippetCollection::Replace(std::string text, TDateTime local, TDateTime utc) const {
    const std::vector<std::string>& loops = Loops();
    for (int pass = 0; pass < 4; ++pass) {
        bool changed = false;
        for (std::size_t s = 0; s < FItems.size(); ++s) {
            const TWebSnippet& snippet = *FItems[s];
            const std::string placeholder = "%" + snippet.Name + "%";
            // Only snippets that actually occur are checked for loops, so a looping snippet that
            // no text uses never throws.
            if (text.find(placeholder) == std::string::npos) continue;
            const std::string name = "Snippet \"" + Cp1252ToUtf8(snippet.Name) + "\"";
            if (!loops[s].empty()) {
                throw EKestError(loops[s] == snippet.Name
                                     ? name + " uses itself"
                                     : name + " uses itself through \"" + Cp1252ToUtf8(loops[s]) + "\"");
            }
            // The size is checked before replacing, so a text over the cap is never built.
            if (SizeAfter(text, placeholder, snippet.Text.size()) > kMaxOutputBytes)
                throw EKestError(name + " makes the text larger than 64 MB");
            ReplaceNoCase(text, placeholder, snippet.Text);
            changed = true;
        }
        if (!changed) break;
    }
    // The time stamps are filled after the snippets, so snippet text may contain them.
    ReplaceNoCase(text, "%TIMESTAMP%", FormatDateTimeMinutes(local));
    ReplaceNoCase(text, "%TIMESTAMP_UTC%", FormatDateTimeDashed(utc));
    return text;
}

std::string TWebSnippetCollection::Replace(std::string text) const {
    return Replace(std::move(text), NowLocal(), NowUtc());
}

}  // namespace kl

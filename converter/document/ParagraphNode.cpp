/*
 * Implements the paragraph node, whose children are text runs and which starts with one empty run.
 * FLastRun is recomputed by ChildrenChanged from the last child, so LastRun needs no walk over the
 * children. Markup of runs that have already been encoded is kept apart, in pieces of up to 64
 * KiB, until TakeWrittenMarkup hands it over and empties it.
 */
#include "converter/document/ParagraphNode.h"

#include <algorithm>
#include <utility>

#include "converter/document/TextNode.h"

namespace kl {

TParagraphNode::TParagraphNode() { AppendChild(std::make_unique<TTextNode>()); }

ISimpleDomNode* TParagraphNode::SetData(std::unique_ptr<TNodeData> data) {
    // Data of any other type is ignored; the node is returned either way.
    if (auto* props = dynamic_cast<TParagraphProperties*>(data.get())) FProps = std::move(*props);
    return this;
}

void TParagraphNode::StartRun() {
    // An empty last run is reused, so repeated calls still leave only one empty run at the end.
    if (FLastRun == nullptr || !FLastRun->GetText().empty()) AppendChild(std::make_unique<TTextNode>());
}

ISimpleDomTextNode* TParagraphNode::Run(int i) const {
    ISimpleDomNode* child = GetChild(i);
    return child != nullptr ? child->AsTextNode() : nullptr;
}

void TParagraphNode::AppendWrittenRun(std::string_view markup) {
    constexpr std::size_t kPiece = 64 * 1024;
    if (!FWritten) FWritten = std::make_unique<std::vector<std::string>>();
    // A new piece starts when the markup would not fit: with 60 KiB held, 8 KiB of markup opens a
    // fresh piece with 64 KiB reserved.
    if (FWritten->empty() || FWritten->back().size() + markup.size() > kPiece) FWritten->emplace_back().reserve(kPiece);
    FWritten->back().append(markup);
}

std::vector<std::string> TParagraphNode::TakeWrittenMarkup() {
    if (!FWritten) return {};
    std::vector<std::string> markup = std::move(*FWritten);
    // Resetting makes HasWrittenRuns false again until the next AppendWrittenRun.
    FWritten.reset();
    return markup;
}

void TParagraphNode::RemoveRuns(int count) {
    // The last child always stays: count 5 with 3 runs removes 2, and a negative count removes
    // none.
    const auto n = static_cast<std::ptrdiff_t>(std::clamp(count, 0, std::max(0, ChildCount() - 1)));
    FChildren.erase(FChildren.begin(), FChildren.begin() + n);
    ChildrenChanged();
}

void TParagraphNode::ChildrenChanged() { FLastRun = FChildren.empty() ? nullptr : FChildren.back()->AsTextNode(); }

}  // namespace kl

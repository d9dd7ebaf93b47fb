#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "converter/document/Document.h"
#include "converter/document/NodePool.h"
#include "converter/document/ParagraphNode.h"
#include "converter/document/TextNode.h"

namespace kl {
namespace {

TEST(QxDocument, StartsWithOneParagraphOfOneEmptyRun) {
    TSimpleDomDocument document;
    ASSERT_EQ(document.ChildCount(), 1);
    ISimpleDomParagraph* paragraph = document.LastParagraph();
    ASSERT_EQ(paragraph->ChildCount(), 1);
    EXPECT_EQ(paragraph->LastRun()->GetText(), u"");
    EXPECT_FALSE(paragraph->LastRun()->GetEncoded());
    EXPECT_EQ(paragraph->LastRun()->CharacterProperties(), TCharacterProperties{});
    EXPECT_EQ(document.GetData(), nullptr);
}

TEST(QxDocument, AppendTextGoesToTheLastRunAndStartRunOnlyAfterText) {
    TSimpleDomDocument document;
    ISimpleDomParagraph* paragraph = document.LastParagraph();
    paragraph->StartRun();  // last run still empty: no new run
    EXPECT_EQ(paragraph->ChildCount(), 1);
    document.AppendText(u"ab");
    document.AppendText(u"c");
    paragraph->StartRun();
    document.AppendText(u"d");
    ASSERT_EQ(paragraph->ChildCount(), 2);
    EXPECT_EQ(paragraph->Run(0)->GetText(), u"abc");
    EXPECT_EQ(paragraph->Run(1)->GetText(), u"d");
    EXPECT_EQ(paragraph->Run(2), nullptr);
}

TEST(QxDocument, AppendEncodedMakesAnEncodedRunBetweenPlainOnes) {
    TSimpleDomDocument document;
    document.AppendText(u"a");
    document.AppendEncoded(u"<br />");
    document.AppendEncoded(u"");  // nothing: an empty encoded run would swallow later text
    document.AppendText(u"b");
    ISimpleDomParagraph* paragraph = document.LastParagraph();
    ASSERT_EQ(paragraph->ChildCount(), 3);
    EXPECT_FALSE(paragraph->Run(0)->GetEncoded());
    EXPECT_TRUE(paragraph->Run(1)->GetEncoded());
    EXPECT_EQ(paragraph->Run(1)->GetText(), u"<br />");
    EXPECT_FALSE(paragraph->Run(2)->GetEncoded());
    EXPECT_EQ(paragraph->Run(2)->GetText(), u"b");
}

// A run keeps its own text or a shared one in the same room, and its flags
// beside its parent's address: switching between them must keep the parent
// and the encoded flag, and never read a shared text its last holder let go.
TEST(QxDocument, RunSwitchesBetweenSharedAndOwnTextKeepingParentAndFlag) {
    TSimpleDomDocument document;
    ISimpleDomParagraph* paragraph = document.LastParagraph();
    ISimpleDomTextNode* run = paragraph->LastRun();
    run->SetEncoded(true);
    run->ShareText(std::make_shared<const std::u16string>(u"&#9;"));  // the run is its only holder
    EXPECT_EQ(run->GetText(), u"&#9;");
    run->AppendText(u"x");
    EXPECT_EQ(run->GetText(), u"&#9;x");
    run->ShareText(std::make_shared<const std::u16string>(u"<br />"));
    run->SetText(u"y");
    EXPECT_EQ(run->GetText(), u"y");
    run->ShareText(nullptr);
    EXPECT_EQ(run->GetText(), u"");
    run->ShareText(std::make_shared<const std::u16string>(u"z"));  // freed with the run
    EXPECT_TRUE(run->GetEncoded());
    EXPECT_EQ(run->GetParent(), paragraph);
    run->SetEncoded(false);
    EXPECT_FALSE(run->GetEncoded());
    EXPECT_EQ(run->GetText(), u"z");
    EXPECT_EQ(run->GetParent(), paragraph);
}

TEST(QxDocument, SiblingsIndexAndRemoval) {
    TSimpleDomDocument document;
    ISimpleDomParagraph* first = document.LastParagraph();
    ISimpleDomParagraph* second = document.AddParagraph();
    ISimpleDomParagraph* third = document.AddParagraph();
    EXPECT_EQ(document.IndexOf(second), 1);
    EXPECT_EQ(first->PreviousSibling(), nullptr);
    EXPECT_EQ(first->NextSibling(), second);
    EXPECT_EQ(third->PreviousSibling(), second);
    EXPECT_EQ(third->NextSibling(), nullptr);
    EXPECT_EQ(second->GetParent(), &document);

    document.RemoveChild(third);
    EXPECT_EQ(document.LastParagraph(), second);
    document.RemoveChild(first);
    EXPECT_EQ(document.ChildCount(), 1);
    EXPECT_EQ(document.IndexOf(first), -1);
    document.RemoveChild(second);
    EXPECT_EQ(document.LastParagraph(), nullptr);
    document.AppendText(u"x");  // still safe: a new paragraph takes it
    EXPECT_EQ(document.LastParagraph()->LastRun()->GetText(), u"x");
}

TEST(QxDocument, DataRecordsAreOwnedCopies) {
    TParagraphNode paragraph;
    TParagraphProperties props;
    props.Alignment = 2;
    props.ListType = 11;
    paragraph.SetParagraphProperties(props);
    props.Alignment = 0;
    EXPECT_EQ(paragraph.ParagraphProperties().Alignment, 2);
    auto* data = dynamic_cast<TParagraphProperties*>(paragraph.GetData());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->ListType, 11);

    TTextNode run;
    auto chr = std::make_unique<TCharacterProperties>();
    chr->FontName = "Arial";
    run.SetData(std::move(chr));
    EXPECT_EQ(run.CharacterProperties().FontName, "Arial");
    run.SetData(std::make_unique<TParagraphProperties>());  // wrong record type: ignored
    EXPECT_EQ(run.CharacterProperties().FontName, "Arial");
}

TEST(QxDocument, SharedRunPropertiesAreCopiedOnWriteOnly) {
    auto shared = std::make_shared<const TCharacterProperties>([] {
        TCharacterProperties p;
        p.Color = "#ff0000";
        return p;
    }());
    TTextNode a, b;
    EXPECT_EQ(a.ReadCharacterProperties(), TCharacterProperties{});
    a.ShareCharacterProperties(shared);
    b.ShareCharacterProperties(shared);
    EXPECT_EQ(&a.ReadCharacterProperties(), &b.ReadCharacterProperties());
    a.CharacterProperties().Color.clear();  // a gets its own copy
    EXPECT_EQ(a.ReadCharacterProperties().Color, "");
    EXPECT_EQ(b.ReadCharacterProperties().Color, "#ff0000");
    EXPECT_EQ(shared->Color, "#ff0000");
}

// Node blocks: distinct, aligned, reused once freed, across several slabs,
// and the pool starts afresh once the last one goes.
TEST(QxDocument, NodePoolHandsOutDistinctBlocksAndReusesThem) {
    TNodePool pool(88);
    for (int round = 0; round < 2; ++round) {
        std::vector<void*> blocks;
        for (int i = 0; i < 3000; ++i) blocks.push_back(pool.Allocate());  // more than one slab
        std::set<void*> distinct(blocks.begin(), blocks.end());
        EXPECT_EQ(distinct.size(), blocks.size());
        for (void* b : blocks) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % alignof(std::max_align_t), 0u);
            std::memset(b, 0xAB, 88);  // the whole block is the caller's
        }
        void* const freed = blocks[7];
        pool.Free(freed);
        blocks[7] = pool.Allocate();
        if (TNodePool::Pooled()) {
            EXPECT_EQ(blocks[7], freed);
        }
        for (void* b : blocks) pool.Free(b);
    }
}

}  // namespace
}  // namespace kl

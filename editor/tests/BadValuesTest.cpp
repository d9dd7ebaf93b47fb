// Values the database cannot hold are never changed or dropped silently:
// characters outside Windows-1252, texts longer than their column, dates
// that cannot be read, and changes the database refused.
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QTest>

#include "MainWindowFixture.h"

namespace kl::test {
namespace {

class BadValues : public TMainWindowFixture {
protected:
    // Opens the cell editor of the current row's `field` in `grid` with F2.
    QWidget* EditCell(QTableView* grid, const char* field) {
        grid->setFocus();
        grid->setCurrentIndex(Cell(grid, field));
        QTest::keyClick(grid, Qt::Key_F2);
        Idle();
        return QApplication::focusWidget();
    }
};

TEST_F(BadValues, CharactersOutsideWindows1252BecomeReferencesInHtmlAndAreRefusedInNames) {
    TMainForm& w = Open();
    // Page code: the references are what the user sees and what is stored.
    w.MainTabs()->setCurrentIndex(1);
    ASSERT_TRUE(Dm->QryEditPage()->Locate("PAGE_ID", 12));
    Idle();
    QPlainTextEdit* code = TextEditorOf(w.LowerTabs(1)->widget(0));
    QTest::mouseClick(code->viewport(), Qt::LeftButton);
    QTest::keyClick(code, Qt::Key_End, Qt::ControlModifier);
    TypeText(code, QString::fromUtf8("v€ő日本!"));
    EXPECT_EQ(code->toPlainText(), QString::fromUtf8("<p>News</p>v€&#337;&#26085;&#26412;!"));
    EXPECT_EQ(code->textCursor().position(), code->toPlainText().size());  // still typing at the end
    w.DataSetPost2()->trigger();
    EXPECT_EQ(Text("select page_body from CMS_PAGE where page_id = 12"), "<p>News</p>v\x80&#337;&#26085;&#26412;!");

    // A one-line HTML field: the page description.
    w.LowerTabs(1)->setCurrentIndex(1);
    Idle();
    auto* description = w.findChild<QLineEdit*>("PAGE_ABSTRACT");
    ASSERT_NE(description, nullptr);
    QTest::mouseClick(description, Qt::LeftButton);
    TypeText(description, QString::fromUtf8("ő!"));
    EXPECT_EQ(description->text(), "&#337;!");
    w.DataSetPost2()->trigger();
    EXPECT_EQ(Text("select page_abstract from CMS_PAGE where page_id = 12"), "&#337;!");

    // A name: refused with a message naming the character; nothing stored.
    w.MainTabs()->setCurrentIndex(5);
    Idle();
    QWidget* editor = EditCell(w.GridSnippets(), "SNIPPET_NAME");
    ASSERT_NE(qobject_cast<QLineEdit*>(editor), nullptr);
    TypeText(editor, QString::fromUtf8("Fő"));
    QTest::keyClick(editor, Qt::Key_Return);
    Idle();
    ASSERT_EQ(Recorder.Errors.size(), 1u);
    EXPECT_TRUE(Recorder.Errors[0].contains(QString::fromUtf8("\"ő\""))) << Recorder.Errors[0].toStdString();
    w.DataSetPost2()->trigger();
    EXPECT_EQ(Text("select snippet_name from CMS_SNIPPET where snippet_id = 61"), "FOOTER");
}

TEST_F(BadValues, TextsTakeAtMostTheirColumnsLength) {
    TMainForm& w = Open();
    w.MainTabs()->setCurrentIndex(1);
    ASSERT_TRUE(Dm->QryEditPage()->Locate("PAGE_ID", 12));
    Idle();
    // The length comes from the database, not from a copy of the schema.
    const TField& name =
        Dm->QryEditPage()->Fields()[static_cast<std::size_t>(Dm->QryEditPage()->FindField("PAGE_NAME"))];
    EXPECT_EQ(name.Length, 255);

    // Typed into the cell: the editor takes no more than fits.
    QWidget* editor = EditCell(w.GridPages(), "PAGE_NAME");
    ASSERT_NE(qobject_cast<QLineEdit*>(editor), nullptr);
    QTest::keyClicks(editor, QString(300, QLatin1Char('x')));
    QTest::keyClick(editor, Qt::Key_Return);
    Idle();
    w.DataSetPost2()->trigger();
    EXPECT_EQ(Text("select page_name from CMS_PAGE where page_id = 12"), std::string(255, 'x'));
    EXPECT_TRUE(Recorder.Errors.empty());

    // A longer value that reaches the list some other way is refused with
    // a message, not with the database's truncation error.
    const QModelIndex cell = Cell(w.GridPages(), "PAGE_NAME");
    EXPECT_FALSE(w.GridPages()->model()->setData(cell, QString(256, QLatin1Char('y')), Qt::EditRole));
    ASSERT_EQ(Recorder.Errors.size(), 1u);
    EXPECT_TRUE(Recorder.Errors[0].contains("255")) << Recorder.Errors[0].toStdString();
    EXPECT_EQ(Dm->QryEditPage()->AsString("PAGE_NAME"), QString(255, QLatin1Char('x')));
}

TEST_F(BadValues, DatesUnreadableAreRefusedAndATimestampCanBeCleared) {
    TMainForm& w = Open();
    w.MainTabs()->setCurrentIndex(3);
    ASSERT_TRUE(Dm->QryEditItem()->Locate("DATA_ID", 41));
    Idle();
    const QModelIndex cell = Cell(w.GridItems(), "DATA_DATETIME");
    for (const char* text : {"tomorrow", "2024-13-45", "1.5.2024x"}) {
        SCOPED_TRACE(text);
        Recorder.Errors.clear();
        EXPECT_FALSE(w.GridItems()->model()->setData(cell, QString::fromLatin1(text), Qt::EditRole));
        ASSERT_EQ(Recorder.Errors.size(), 1u);
        EXPECT_TRUE(Recorder.Errors[0].contains(text));
        EXPECT_EQ(Dm->QryEditItem()->AsString("DATA_DATETIME"), "2024-05-01 10:00:00");
    }

    // Delete in the date picker clears the timestamp.
    QWidget* picker = EditCell(w.GridItems(), "DATA_DATETIME");
    ASSERT_NE(qobject_cast<QDateTimeEdit*>(picker), nullptr);
    QTest::keyClick(picker, Qt::Key_Delete);
    Idle();
    w.DataSetPost2()->trigger();
    EXPECT_EQ(Count("select count(*) from CMS_DATA where data_id = 41 and data_datetime is null"), 1);
}

TEST_F(BadValues, RefreshAsksBeforeDroppingAChangeKeptForLater) {
    TMainForm& w = Open();
    w.MainTabs()->setCurrentIndex(5);
    Idle();
    // Another program changed the row: writing ours fails, the user keeps it.
    Exec("update CMS_SNIPPET set snippet_name = 'THEIRS' where snippet_id = 61");
    Recorder.ReconcileAnswer = TReconcileAction::raSkip;
    ASSERT_TRUE(Dm->QryEditSnippet()->SetString("SNIPPET_NAME", "MINE"));
    Dm->QryEditSnippet()->Post();
    ASSERT_EQ(Recorder.Reconciles.size(), 1u);
    ASSERT_EQ(Dm->QryEditSnippet()->ChangeCount(), 1);

    w.GridSnippets()->setFocus();
    Idle();
    Recorder.Answer = false;
    w.DataSetRefresh2()->trigger();
    ASSERT_EQ(Recorder.Questions.size(), 1u);
    EXPECT_EQ(Dm->QryEditSnippet()->ChangeCount(), 1);  // kept
    EXPECT_EQ(Dm->QryEditSnippet()->AsString("SNIPPET_NAME"), "MINE");

    Recorder.Answer = true;
    w.DataSetRefresh2()->trigger();
    EXPECT_EQ(Recorder.Questions.size(), 2u);
    EXPECT_EQ(Dm->QryEditSnippet()->ChangeCount(), 0);
    EXPECT_EQ(Dm->QryEditSnippet()->AsString("SNIPPET_NAME"), "THEIRS");
}

}  // namespace
}  // namespace kl::test

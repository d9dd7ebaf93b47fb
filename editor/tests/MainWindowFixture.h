// The main window on the test database, shown offscreen and idle, plus the
// helpers that drive it the way a user does: key and mouse events.
#pragma once

#include <QApplication>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <memory>
#include <ostream>

#include "EditorTestSupport.h"
#include "editor/MainWindow.h"

// Readable failures: texts as text, not as arrays of code units.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace kl::test {

class TMainWindowFixture : public TEditorFixture {
protected:
    TMainForm& Open(std::string_view seed = kSeedSql) {
        MakeDatabase(seed);
        Module();
        Window = std::make_unique<TMainForm>(*Dm);
        Window->SetShowTipsOnShow(false);
        Window->show();
        QApplication::setActiveWindow(Window.get());
        Idle();
        return *Window;
    }
    static void Idle() {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    // The plain-text editor of a lower tab page (the page itself or inside it).
    static QPlainTextEdit* TextEditorOf(QWidget* page) {
        if (auto* edit = qobject_cast<QPlainTextEdit*>(page)) return edit;
        return page->findChild<QPlainTextEdit*>();
    }
    // Types `text` into `w` key by key; characters beyond ASCII come as key
    // events that carry only their text, as an input method sends them.
    static void TypeText(QWidget* w, const QString& text) {
        for (const QChar ch : text) {
            if (ch.unicode() < 0x80)
                QTest::keyClick(w, static_cast<char>(ch.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
    }
    // The cell of the current row of `grid` in the column of `field`.
    QModelIndex Cell(QTableView* grid, const char* field) const {
        auto* ds = qobject_cast<TDataSet*>(grid->model());
        return grid->model()->index(ds->RecNo(), ds->FindField(field));
    }
    void TearDown() override { Window.reset(); }
    std::unique_ptr<TMainForm> Window;
};

}  // namespace kl::test

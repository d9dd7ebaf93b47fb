// Takes the README's screenshots of the main window on the demo project
// (offscreen): projects, pages and items tabs, the item text editor, the dual list of an
// assignment, the item-link picker and the new-project wizard, as PNG files
// in a folder.
//   editor_screenshots <output folder>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTextCursor>
#include <QTextEdit>
#include <functional>
#include <iostream>

#include "editor/DataModule.h"
#include "editor/MainWindow.h"
#include "editor/dialogs/DBDualListDialog.h"
#include "editor/dialogs/Prompts.h"
#include "editor/tools/ToolSupport.h"
#include "editor/views/DbRichEdit.h"
#include "editor/views/HtmlAids.h"
#include "editor/views/RichTextEdit.h"

int main(int argc, char* argv[]) {
    // The platform is set before QApplication exists; a platform given in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A wrong argument count exits with 2, after QApplication has been made.
    if (argc != 2) {
        std::cerr << "usage: editor_screenshots <output folder>\n";
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    const auto root = kl::tools::MakeDemoRoot();
    // MakeDemoRoot has already written the reason to stderr.
    if (!root) return 1;
    kl::TEditorPrompts prompts = kl::DesktopPrompts();
    kl::Tdm1 dm(prompts, {root->Database().string(), false, root->BinFolder()});
    kl::TMainForm window(dm);
    kl::tools::ShowMainWindow(window, 1100, 720);

    const struct {
        int Tab;
        const char* File;
    } kShots[] = {{0, "projects.png"}, {1, "pages.png"}, {3, "items.png"}};
    for (const auto& shot : kShots) {
        window.MainTabs()->setCurrentIndex(shot.Tab);
        // Three rounds of event processing let the tab change lay out and paint before the grab.
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        if (!kl::tools::SavePicture(window.grab(), QDir(out).filePath(QString::fromLatin1(shot.File)))) return 1;
    }

    // The HTML menu on a template's body, its "Logical HTML" items open.
    window.MainTabs()->setCurrentIndex(4);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    // The template tab needs at least two plain text editors; the second one is used as the body.
    const QList<QPlainTextEdit*> editors = window.LowerTabs(4)->findChildren<QPlainTextEdit*>();
    kl::THtmlPopupMenu* menu = window.HtmlMenu();
    if (editors.size() < 2 || !menu) {
        std::cerr << "no template editor\n";
        return 1;
    }
    QPlainTextEdit* body = editors[1];
    QTextCursor cursor = body->textCursor();
    cursor.movePosition(QTextCursor::Start);
    // Selects from the start to the end of the first word, so the menu acts on a selection.
    cursor.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
    body->setTextCursor(cursor);
    menu->SetControl(body);
    const QPoint at = body->viewport()->mapToGlobal(QPoint(40, 30));
    menu->popup(at);
    // The fourth action's submenu is opened beside the main menu, at its right edge and level with
    // that action.
    QMenu* logical = menu->actions().at(3)->menu();
    menu->setActiveAction(menu->actions().at(3));
    logical->popup(at + QPoint(menu->width() - 4, menu->actionGeometry(menu->actions().at(3)).top()));
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    // Popup menus are separate windows and do not appear in window.grab(), so each menu is painted
    // onto the picture at its position mapped into window coordinates.
    QPixmap shot = window.grab();
    {
        QPainter painter(&shot);
        for (QMenu* m : {static_cast<QMenu*>(menu), logical})
            painter.drawPixmap(window.mapFromGlobal(m->pos()), m->grab());
    }
    if (!kl::tools::SavePicture(shot, QDir(out).filePath(QStringLiteral("html-menu.png")))) return 1;
    logical->hide();
    menu->hide();

    // The item text editor with formatted text, the cursor in a bold word.
    window.MainTabs()->setCurrentIndex(3);
    window.LowerTabs(3)->setCurrentIndex(0);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    kl::TKWJclDbRichEdit* item = window.ItemTextEditor();
    // Steps through the rows until the editor becomes writable or the rows run out; a null editor
    // skips the loop.
    for (int row = 0; item && item->Editor()->isReadOnly() && row < dm.QryEditItem()->RecordCount(); ++row) {
        dm.QryEditItem()->SetRecNo(row);
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    if (!item || item->Editor()->isReadOnly()) {
        std::cerr << "no editable item text\n";
        return 1;
    }
    QTextEdit* text = item->Editor();
    text->setFocus();
    text->selectAll();
    // The sample HTML replaces the whole selected text.
    text->textCursor().insertHtml(QStringLiteral(
        "<p style='font-family:Arial; font-size:14pt'><b>Spring opening</b></p>"
        "<p style='font-family:Arial; font-size:10pt'>The garden opens on <b>Saturday</b> at <i>ten o'clock</i>. "
        "Bring <u>sturdy shoes</u>; the paths are still wet.</p>"
        "<ul><li>Guided walks every hour</li><li>Tea and cake in the glasshouse</li></ul>"
        "<p style='font-family:Arial; font-size:10pt' align='center'>See <span style='color:#0000ff'>"
        "<u>Directions</u></span> for the way.</p>"));
    QTextCursor inBold = text->textCursor();
    // Position 3 lies inside the first word of the bold heading.
    inBold.setPosition(3);
    text->setTextCursor(inBold);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    if (!kl::tools::SavePicture(window.grab(), QDir(out).filePath(QStringLiteral("item-text.png")))) return 1;
    // Undoes the inserted sample text after the picture is taken.
    text->document()->undo();

    // The dialogs, each grabbed while it shows and then closed unconfirmed.
    bool saved = true;
    // Installs a hook for the next modal dialog. The hook shows the dialog, runs prepare, lets it
    // settle, then saves and names its picture. It returns false, so the dialog counts as
    // cancelled. name and prepare are captured by value because they end with this call. saved is
    // combined with &&, so a single failed picture makes the exit code 1.
    const auto grabDialog = [&](const char* name, const std::function<void(QDialog&)>& prepare) {
        prompts.RunModal = [&, name, prepare](QDialog& dialog) {
            dialog.show();
            if (prepare) prepare(dialog);
            for (int i = 0; i < 3; ++i) QApplication::processEvents();
            const QString file = QDir(out).filePath(QString::fromLatin1(name));
            saved = dialog.grab().save(file) && saved;
            std::cout << file.toStdString() << '\n';
            return false;
        };
    };
    window.MainTabs()->setCurrentIndex(2);
    // Each hook is installed before the action that opens its dialog is triggered.
    grabDialog("dual-list.png", [](QDialog& dialog) {
        // One entry moved across, still selected.
        auto& lists = dynamic_cast<kl::TDualListWindow&>(dialog);
        QListView* source = lists.ListView(kl::TListSide::lsSource);
        // An entry is moved only when the source list has one; otherwise the dialog is shot as it
        // opened.
        if (source->model()->rowCount() > 0) {
            source->setCurrentIndex(source->model()->index(0, 0));
            lists.MoveSelected(kl::TListSide::lsSource);
        }
    });
    window.ActionManageItems()->trigger();
    grabDialog("link-picker.png", {});
    window.ActionAddItemLinks()->trigger();
    grabDialog("new-project.png", {});
    window.NewProject()->trigger();
    // Returns 0 only when every dialog picture was written.
    return saved ? 0 : 1;
}

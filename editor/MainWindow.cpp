/*
 * Builds the main window and ties its state to focus and dataset signals. Focus changes, opening
 * menus and list state changes all call UpdateActions, while changes of the current project go
 * through ScheduleIdleCheck, which turns any burst of signals into one IdleCheck on the next
 * event-loop pass. IdleCheck opens a project's details once for each new project id. The first
 * show runs FormShow once. Closing asks in a fixed order: the upload tab, a running build, pending
 * edits, and then the item text.
 */
#include "editor/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include "editor/BuildRunner.h"
#include "editor/DataModule.h"
#include "editor/UploadTab.h"
#include "editor/dialogs/DesktopAlert.h"
#include "editor/dialogs/Prompts.h"
#include "editor/dialogs/SplashForm.h"
#include "editor/dialogs/TipsWindow.h"
#include "editor/views/DbRichEdit.h"
#include "editor/views/GridDelegate.h"
#include "editor/views/GridHelper.h"

namespace kl {
namespace {

// The version comes from the build.
const QString kCaption = QStringLiteral("KestLoomz " KL_EDITOR_VERSION);

QStringList Tips() {
    return {
        QObject::tr("KestLoomz uses the free FTP client component KWVisualFTP by kestware"),
        QObject::tr("Use \"%imagename.ext%\" to embed images automatically if the image file is in the images "
                    "subfolder of the project directory"),
        QObject::tr("Display of Web Items can be filtered using the context menu. Filtering is also available in "
                    "the items menu"),
    };
}

}  // namespace

TMainForm::TMainForm(Tdm1& dm, QWidget* parent) : QMainWindow(parent), FDm(dm) {
    // FormCreate
    QApplication::setApplicationName(QStringLiteral("KestLoomz"));
    setWindowTitle(kCaption);
    setObjectName(QStringLiteral("MainForm"));
    resize(920, 625);
    setMinimumSize(640, 480);
    FAlert = new TDesktopAlert(this);
    FBuilder = new TBuildRunner(FDm.Options().ProgramFolder, this);
    FItemsDelegate = new TGridDelegate(this);
    // With no file chooser installed, the delegate gets an empty string.
    FItemsDelegate->ChooseFile = [this] { return FDm.Prompts().ChooseFile ? FDm.Prompts().ChooseFile() : QString(); };

    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateTabs();
    ConnectAssignmentActions();
    statusBar()->showMessage(QString());
    // IdleCheck shows the tabs once a project's details have opened.
    FMainTabs->hide();  // until the first project's lists are loaded

    FTips = new TTipsWindow(Tips(), this);

    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // The menu bar and menus are left out, so FLastFocus keeps the control that had the focus
        // before a menu opened.
        if (now && now->window() == this && !qobject_cast<QMenuBar*>(now) && !qobject_cast<QMenu*>(now))
            FLastFocus = now;
        UpdateActions();
    });
    // A menu opened from the keyboard takes the focus: its entries apply to
    // the control that had it before.
    for (QMenu* menu : findChildren<QMenu*>()) connect(menu, &QMenu::aboutToShow, this, &TMainForm::UpdateActions);
    // An application-wide filter sees key events of every widget, so tab switching works whichever
    // control has the focus; the destructor removes it.
    qApp->installEventFilter(this);
    for (TDataSet* list : FDm.EditLists()) {
        connect(list, &TDataSet::StateChanged, this, &TMainForm::UpdateActions);
        connect(list, &TDataSet::CurrentChanged, this, &TMainForm::UpdateActions);
    }
    // A current-row change and a model reset can arrive in the same pass; ScheduleIdleCheck still
    // runs IdleCheck only once.
    connect(FDm.QryEditProject(), &TDataSet::CurrentChanged, this, &TMainForm::ScheduleIdleCheck);
    connect(FDm.QryEditProject(), &TDataSet::CurrentChanged, this, &TMainForm::UpdateCaption);
    connect(FDm.QryEditProject(), &QAbstractItemModel::modelReset, this, &TMainForm::UpdateCaption);
    // Edits to the project row update the caption at once, so a renamed project shows its new
    // name.
    connect(FDm.QryEditProject(), &QAbstractItemModel::dataChanged, this, &TMainForm::UpdateCaption);
    connect(FDm.QryEditProject(), &QAbstractItemModel::modelReset, this, &TMainForm::ScheduleIdleCheck);
    connect(&FDm, &Tdm1::AvailabilityChanged, this, [this] {
        ScheduleIdleCheck();
        UpdateActions();
    });
    connect(&FDm, &Tdm1::Reconnected, this, [this] {
        statusBar()->showMessage(tr("The database server had dropped the connection; connected again."), 10000);
    });
    UpdateActions();
}

TMainForm::~TMainForm() {
    // The widgets going away change the focus; nothing may call back into
    // a half-destroyed window.
    qApp->removeEventFilter(this);
    disconnect(qApp, nullptr, this, nullptr);
    if (FItemText) FItemText->Detach();
    for (TDataSet* list : FDm.EditLists()) disconnect(list, nullptr, this, nullptr);
    disconnect(&FDm, nullptr, this, nullptr);
}

// Start and idle --------------------------------------------------------------------------------

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // showEvent runs again after the window is hidden and shown; FShown keeps FormShow to the
    // first time.
    if (FShown) return;
    FShown = true;
    FormShow();
}

void TMainForm::FormShow() {
    FMainTabs->setCurrentIndex(0);
    for (QTabWidget* lower : FLowerTabs) lower->setCurrentIndex(0);
    FDm.OfferRecovery();
    FDm.OpenProjectList(-1);
    FDm.SetupCollectionItemsView(FGridCollectionItems);
    FDm.SetupItemCollectionsView(FGridItemCollections);
    FDm.SetupItemLinksView(FGridItemLinks);
    FDm.SetupCollectionTemplatesView(FGridCollectionTemplates);
    FGridProjects->setFocus();  // the dataset actions apply to it at once
    if (FShowTipsOnShow) {
        // In front of the main window, which the window manager may have
        // put on top as it appeared.
        FTips->show();
        // Deferred to the next event-loop pass, after the window manager has placed the newly
        // shown main window.
        QTimer::singleShot(0, FTips, [tips = FTips] {
            tips->raise();
            tips->activateWindow();
        });
    }
    ScheduleIdleCheck();
}

void TMainForm::ScheduleIdleCheck() {
    if (FIdleScheduled) return;
    FIdleScheduled = true;
    // The flag is cleared before IdleCheck runs, so a change made during IdleCheck can schedule
    // another check.
    QTimer::singleShot(0, this, [this] {
        FIdleScheduled = false;
        IdleCheck();
    });
}

void TMainForm::IdleCheck() {
    // FRememberedProjectId is left alone here, so the next scheduled check (for example after
    // AvailabilityChanged) tries again.
    if (!FDm.IsConnected() || !FDm.DatabaseAvailable()) return;
    const int32_t id = FDm.CurrentProjectId();
    if (id == -1) {
        // The last project is gone: its content must not stay editable.
        if (FRememberedProjectId != -1) {
            FDm.CloseProjectDetails();
            FRememberedProjectId = -1;
        }
        return;
    }
    if (id == FRememberedProjectId) return;
    // Stored before opening, so when OpenProjectDetails throws, the same id is not retried on
    // later checks and the tabs stay as they were.
    FRememberedProjectId = id;
    try {
        FDm.OpenProjectDetails(id);
    } catch (const std::exception& e) {
        ShowError(tr("An exception occured:") + QLatin1Char('\n') + QString::fromLocal8Bit(e.what()));
        return;
    }
    for (QTableView* grid : MainGrids()) PrepareGrid(grid);
    FMainTabs->show();
    UpdateActions();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !watched->isWidgetType())
        return QMainWindow::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Only Ctrl, Shift and Alt are compared, so flags such as the keypad one do not stop a match.
    const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    int step = 0;
    // Ctrl+Shift+Tab usually arrives as Key_Backtab, so both Tab keys are accepted for the
    // backward step.
    if ((key->key() == Qt::Key_Tab && mods == Qt::ControlModifier) ||
        (key->key() == Qt::Key_PageDown && mods == Qt::ControlModifier))
        step = 1;
    else if (((key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Tab) &&
              mods == (Qt::ControlModifier | Qt::ShiftModifier)) ||
             (key->key() == Qt::Key_PageUp && mods == Qt::ControlModifier))
        step = -1;
    if (step == 0 || static_cast<QWidget*>(watched)->window() != this || !FMainTabs->isVisible())
        return QMainWindow::eventFilter(watched, event);
    // Claimed before any control's own use of the key; switched on the press.
    event->accept();
    // The ShortcutOverride is accepted only so that the key reaches the filter as a KeyPress;
    // switching only on the press moves one tab per keystroke.
    if (type == QEvent::KeyPress) {
        const int count = FMainTabs->count();
        // Adding count keeps the left side non-negative: with 6 tabs, index 0 and step -1 gives (0
        // - 1 + 6) % 6 = 5, the last tab.
        FMainTabs->setCurrentIndex((FMainTabs->currentIndex() + step + count) % count);
    }
    return true;
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // A transfer (or a panel operation) owns the connection: asks first.
    if (FUpload && !FUpload->QueryClose()) {
        event->ignore();
        return;
    }
    if (FBuildRunning) {
        // A builder that never ends must not keep the window open for good.
        event->ignore();
        // The window stays open even when the builder is stopped; the user closes it again once
        // the build has ended.
        if (FBuilder->Running() && !FBuilder->StopRequested() &&
            FDm.Prompts().AskYesNo(tr("The site is being built. Stop the builder and close KestLoomz?")))
            FBuilder->Stop();
        return;
    }
    // Nothing typed is lost: post it; what the database refused is kept for
    // the next start, and only when the user says so.
    if (FDm.DatabaseAvailable() && !FDm.PostPendingEdits()) {
        // With no way to ask, the window stays open rather than dropping the edits.
        if (!FDm.Prompts().AskYesNo ||
            !FDm.Prompts().AskYesNo(tr("Some changes could not be written to the database. Close KestLoomz anyway? "
                                       "They are kept next to the database and offered again at the next start."))) {
            event->ignore();
            return;
        }
        // Only reached after the user agrees to close with unwritten changes.
        FDm.KeepPendingEdits();
    }
    // An item text whose write failed is dropped only when the user says so.
    if (FItemText && !FItemText->QueryClose()) {
        event->ignore();
        return;
    }
    if (FTips) FTips->close();
    if (FAbout) FAbout->close();
    event->accept();
}

void TMainForm::UpdateCaption() {
    // With no current project, or one whose name is empty, the caption is the bare program name.
    const QString project = FDm.CurrentProjectId() == -1 ? QString() : FDm.QryEditProject()->AsString("PROJECT_NAME");
    setWindowTitle(project.isEmpty() ? kCaption : kCaption + QStringLiteral(" \u2013 ") + project);
}

// Messages ------------------------------------------------------------------------------------------

void TMainForm::ShowError(const QString& text) const {
    if (FDm.Prompts().ShowError) FDm.Prompts().ShowError(text);
}

void TMainForm::ShowAbout() {
    // Created on first use and then kept for later calls.
    if (!FAbout)
        FAbout = std::make_unique<TSplashForm>(QString::fromStdString(FDm.ClientLibrary()),
                                               QString::fromStdString(FDm.DriverLibrary()));
    FAbout->ShowVersion(kCaption);
}

}  // namespace kl

// TMainForm: the actions and grid gestures that edit relations (items and
// templates of a collection, collections of an item, links between
// collection items) and create projects. None of them may reach the
// database while the builder has it.
#include <QAction>
#include <QShortcut>
#include <QTabWidget>
#include <QTableView>

#include "editor/DataModule.h"
#include "editor/MainWindow.h"

namespace kl {

void TMainForm::ConnectAssignmentActions() {
    FDm.SetDialogParent(this);
    (void)FDm.NewProjectWiz();  // made once, at start, and reused
    connect(FNewProject, &QAction::triggered, this, [this] {
        FDm.NewProjectFromWizard();
        FMainTabs->setCurrentIndex(0);
    });
    connect(FActionManageItems, &QAction::triggered, this, [this] { FDm.ManageCollectionItems(); });
    connect(FActionManageCollectionTemplates, &QAction::triggered, this, [this] { FDm.ManageCollectionTemplates(); });
    connect(FActionManageItemCollections, &QAction::triggered, this, [this] { FDm.ManageItemCollections(); });
    connect(FActionAddItemLinks, &QAction::triggered, this, [this] { FDm.EditItemLinks(); });
    // Removing a link: double-click or Delete on the links grid (asks first).
    const auto removeLink = [this] {
        if (FDm.DatabaseAvailable()) FDm.RemoveItemLink();
    };
    connect(FGridItemLinks, &QAbstractItemView::doubleClicked, this, removeLink);
    auto* removeKey = new QShortcut(QKeySequence(Qt::Key_Delete), FGridItemLinks);
    removeKey->setContext(Qt::WidgetShortcut);
    connect(removeKey, &QShortcut::activated, this, removeLink);
}

void TMainForm::UpdateAssignmentActions() {
    // The module knows whether the database is open: closed for a build on
    // the embedded engine, open all along through a server.
    const bool collection = FDm.CanEditCollectionRelations();
    FActionManageItems->setEnabled(collection);
    FActionManageCollectionTemplates->setEnabled(collection);
    FActionAddItemLinks->setEnabled(collection);
    FActionManageItemCollections->setEnabled(FDm.CanEditItemRelations());
    FNewProject->setEnabled(FDm.DatabaseAvailable());
}

}  // namespace kl

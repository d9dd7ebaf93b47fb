/*
 * Shows one list model through two stacked views: a tree for details, and a list view for the
 * three icon and list styles. Switching style only changes which view is on top, so rows, sort
 * order and selection carry over. Both views share the details view's selection model, which the
 * selection helpers read whatever is shown. Keys, drags and drops are caught in eventFilter and
 * handed to the owner's callbacks, while header clicks and the Order menu sort through the model.
 */
#include "ftp/gui/FtpListView.h"

#include <QActionGroup>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QUrl>
#include <algorithm>

#include "ftp/gui/FtpOptions.h"
#include "ftp/gui/GuiText.h"

namespace kl {
namespace {

// Local paths of a drop, or nothing when anything in it is not a local file.
QStringList DroppedPaths(const QMimeData* mime) {
    QStringList paths;
    if (!mime || !mime->hasUrls()) return paths;
    for (const QUrl& url : mime->urls()) {
        // One non-local URL refuses the whole drop, so a drop is never half taken.
        if (!url.isLocalFile()) return {};
        paths.push_back(url.toLocalFile());
    }
    return paths;
}

}  // namespace

TFtpListView::TFtpListView(QWidget* parent)
    : QWidget(parent),
      FModel(new TFtpListModel(this)),
      FDetails(new QTreeView(this)),
      FIcons(new QListView(this)),
      FStack(new QStackedLayout(this)) {
    setObjectName(QStringLiteral("InternalListView"));
    FStack->setContentsMargins(0, 0, 0, 0);
    FDetails->setRootIsDecorated(false);
    FDetails->setUniformRowHeights(true);  // a folder of 100,000 entries lays out at once
    FDetails->setModel(FModel);
    FIcons->setModel(FModel);
    // The icons view takes the details view's selection model, so one selection serves both and
    // the selectionChanged connection below covers either view.
    FIcons->setSelectionModel(FDetails->selectionModel());
    FIcons->setUniformItemSizes(true);
    FDetails->header()->setSectionsClickable(true);
    FDetails->header()->setSortIndicatorShown(false);
    FDetails->header()->setStretchLastSection(false);
    for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(FDetails), static_cast<QAbstractItemView*>(FIcons)}) {
        v->setSelectionMode(QAbstractItemView::ExtendedSelection);
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);  // F2 is the owner's, through Rename
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        v->setItemDelegate(new QStyledItemDelegate(v));  // one per view: an edit commits to its own view only
        // Key presses arrive at the view itself, and drags and drops at its viewport, so both are
        // filtered.
        v->installEventFilter(this);
        v->viewport()->installEventFilter(this);
        connect(v, &QWidget::customContextMenuRequested, this, [this, v](const QPoint& pos) {
            if (FPopup) FPopup->popup(v->viewport()->mapToGlobal(pos));
        });
        connect(v, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
            if (i.isValid() && OnDoubleClick) OnDoubleClick();
        });
        FStack->addWidget(v);
    }
    connect(FDetails->header(), &QHeaderView::sectionClicked, this, &TFtpListView::ColumnClick);
    connect(FDetails->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (OnSelectionChanged) OnSelectionChanged();
    });
    FStack->setCurrentWidget(FDetails);
    SetAcceptsDrops(false);
}

QAbstractItemView* TFtpListView::CurrentView() const {
    return FStyle == vsDetails ? static_cast<QAbstractItemView*>(FDetails) : FIcons;
}

std::vector<int> TFtpListView::SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& i : FDetails->selectionModel()->selectedRows()) rows.push_back(i.row());
    // selectedRows() does not come in list order, hence the sort.
    std::sort(rows.begin(), rows.end());
    return rows;
}

int TFtpListView::SelectedRow() const {
    const auto rows = SelectedRows();
    return rows.size() == 1 ? rows.front() : -1;
}

void TFtpListView::SelectRow(int row) {
    if (row < 0 || row >= FModel->Count()) return;
    const QModelIndex i = FModel->index(row, 0);
    // Replaces the whole selection with the full row and makes it current.
    FDetails->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Each name gets CR LF after it: a folder "a" and files "b" and "c" give dirs "a\r\n" and files
// "b\r\nc\r\n". kb sums SizeKB over every selected row.
void TFtpListView::GetSelection(std::u16string& dirs, std::u16string& files, int64_t& kb) const {
    dirs.clear();
    files.clear();
    kb = 0;
    for (int row : SelectedRows()) {
        const TExtraFileData& d = FModel->Record(row);
        (d.IsDirectory ? dirs : files) += d.Name + u"\r\n";
        kb += d.SizeKB();
    }
}

// Starts from the defaults, where deleting and batch download are allowed, and narrows them row by
// row. The parent row forbids both, a lone folder allows renaming, and a lone file allows renaming
// but forbids batch download. With several ordinary rows, nothing is narrowed.
void TFtpListView::UpdateSelectionFlags() {
    const auto rows = SelectedRows();
    FFlags = {};
    FFlags.SingleSelection = rows.size() == 1;
    for (int row : rows) {
        const TExtraFileData& d = FModel->Record(row);
        if (d.IsParentDir()) {
            FFlags.CanDelete = false;
            FFlags.CanDownloadBatch = false;
        } else if (d.IsDirectory) {
            if (FFlags.SingleSelection) FFlags.SingleFolder = FFlags.CanRename = true;
        } else if (FFlags.SingleSelection) {
            FFlags.SingleFile = FFlags.CanRename = true;
            FFlags.CanDownloadBatch = false;
        }
    }
}

// Captions are fetched through the translation function on each call, and the header is told to
// repaint them.
void TFtpListView::UpdateColumns(bool connected, const TOptionsView& options) {
    QHeaderView* header = FDetails->header();
    const QStringList captions{QTr("Name"), QTr("Size"), QTr("Date"), QTr("Type")};
    FModel->Captions = captions;
    emit FModel->headerDataChanged(Qt::Horizontal, 0, lcCount - 1);
    // Widths are a fixed 150 without AutoWidth. With it, the column takes its content width when
    // connected, or else the header's own size hint.
    const auto autoWidth = [&](int column) {
        FDetails->setColumnHidden(column, false);
        if (!options.AutoWidth)
            FDetails->setColumnWidth(column, 150);
        else if (connected)
            FDetails->resizeColumnToContents(column);
        else
            FDetails->setColumnWidth(column, header->sectionSizeHint(column));
    };
    autoWidth(lcName);
    const struct {
        int Column;
        TVisibleColumn Flag;
    } kOthers[] = {{lcSize, vcSize}, {lcDate, vcDate}, {lcType, vcType}};
    for (const auto& c : kOthers) {
        if (!options.VisibleColumns.Has(c.Flag)) {
            FDetails->setColumnHidden(c.Column, true);  // no width at all
        } else if (c.Column == lcSize) {
            FDetails->setColumnHidden(c.Column, false);
            FDetails->setColumnWidth(c.Column, 100);
        } else {
            autoWidth(c.Column);
        }
    }
}

// Builds a new menu on every call, owned by `owner`. The action group makes the four items
// exclusive, and the check mark shows the style only as it was at build time.
QMenu* TFtpListView::ViewMenu(QWidget* owner) {
    auto* menu = new QMenu(QTr("View"), owner);
    auto* group = new QActionGroup(menu);
    const struct {
        const char* Caption;
        TViewStyle Style;
    } kItems[] = {
        {"Large icons", vsLargeIcons}, {"Small icons", vsSmallIcons}, {"List", vsList}, {"Details", vsDetails}};
    for (const auto& item : kItems) {
        QAction* a = menu->addAction(QTr(item.Caption));
        a->setCheckable(true);
        a->setChecked(item.Style == FStyle);
        group->addAction(a);
        const TViewStyle style = item.Style;
        connect(a, &QAction::triggered, this, [this, style] { SetViewStyle(style); });
    }
    return menu;
}

QMenu* TFtpListView::OrderMenu() {
    if (FOrderMenu) return FOrderMenu;
    FOrderMenu = new QMenu(QTr("Order"), this);
    auto* group = new QActionGroup(FOrderMenu);
    // The item order here, Name, Size, Date, Type, differs from TSortKey's order, and ColumnClick
    // maps back to this order.
    const struct {
        const char* Caption;
        TSortKey Key;
    } kItems[] = {{"by Name", skName}, {"by Size", skSize}, {"by Date", skDate}, {"by Type", skType}};
    for (const auto& item : kItems) {
        QAction* a = FOrderMenu->addAction(QTr(item.Caption));
        a->setCheckable(true);
        a->setChecked(item.Key == FModel->SortKey);
        group->addAction(a);
        const TSortKey key = item.Key;
        connect(a, &QAction::triggered, this, [this, key] { FModel->SetSortKey(key); });
    }
    return FOrderMenu;
}

// Only the list view is reconfigured; Details just switches to the tree. Large icons use icon mode
// at 32 px, while small icons and list use list mode at 16 px, with list flowing top to bottom.
// Items wrap, relayout on resize and cannot be dragged around.
void TFtpListView::SetViewStyle(TViewStyle style) {
    FStyle = style;
    if (style != vsDetails) {
        const bool large = style == vsLargeIcons;
        FIcons->setViewMode(large ? QListView::IconMode : QListView::ListMode);
        FIcons->setIconSize(large ? QSize(32, 32) : QSize(16, 16));
        FIcons->setFlow(style == vsList ? QListView::TopToBottom : QListView::LeftToRight);
        FIcons->setWrapping(true);
        FIcons->setResizeMode(QListView::Adjust);
        FIcons->setMovement(QListView::Static);
    }
    // Focus moves to the newly shown view only when the old one had it.
    const bool focused = FStack->currentWidget() && FStack->currentWidget()->hasFocus();
    FStack->setCurrentWidget(CurrentView());
    if (focused) CurrentView()->setFocus();
}

void TFtpListView::ColumnClick(int column) {
    FModel->ColumnClick(TFtpListModel::KeyOfColumn(column));
    if (FOrderMenu) {
        // Maps the key to its item's place in the Order menu. setChecked emits no triggered
        // signal, so this does not sort again, and the exclusive group unchecks the old item.
        const int at = FModel->SortKey == skName   ? 0
                       : FModel->SortKey == skSize ? 1
                       : FModel->SortKey == skDate ? 2
                                                   : 3;
        FOrderMenu->actions().at(at)->setChecked(true);
    }
}

void TFtpListView::EditSelected() {
    // Needs exactly one selected row. edit() works despite NoEditTriggers because it is called
    // directly, and the model makes only the name cell of an ordinary entry editable.
    const int row = SelectedRow();
    if (row < 0 || FModel->ReadOnly) return;
    QAbstractItemView* v = CurrentView();
    const QModelIndex i = FModel->index(row, lcName);
    v->setCurrentIndex(i);
    v->edit(i);
}

void TFtpListView::SetAcceptsDrops(bool accept) {
    // Drops land on the viewports, and eventFilter reads this flag from the widget the event came
    // to.
    FDetails->viewport()->setAcceptDrops(accept);
    FIcons->viewport()->setAcceptDrops(accept);
}

bool TFtpListView::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
            // Only key presses on the views themselves go to OnKey. Returning true stops the view
            // from handling the key as well.
            if ((watched == FDetails || watched == FIcons) && OnKey && OnKey(static_cast<QKeyEvent*>(event)))
                return true;
            break;
        case QEvent::DragEnter:
        // Drag events are always consumed here, so the views' own drag handling never runs. The
        // drag is accepted only for an all-local URL list while drops are on.
        case QEvent::DragMove: {
            auto* e = static_cast<QDropEvent*>(event);
            if (!DroppedPaths(e->mimeData()).isEmpty() && static_cast<QWidget*>(watched)->acceptDrops())
                e->acceptProposedAction();
            else
                e->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            const QStringList paths = DroppedPaths(e->mimeData());
            if (paths.isEmpty() || !static_cast<QWidget*>(watched)->acceptDrops()) {
                e->ignore();
                return true;
            }
            e->acceptProposedAction();
            if (OnDrop) OnDrop(paths);
            return true;
        }
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace kl

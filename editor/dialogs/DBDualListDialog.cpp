/*
 * Builds the assignment window and fills it from the database. Each side gets a list model over
 * the window's one TDualLists, a case-insensitive filter proxy over that model, and a list view.
 * The buttons, double-click, Enter and drag and drop all end in MoveSelected or MoveAllShown.
 * Those two reset both models around the TDualLists call, then Moved reselects the moved entries
 * in the other list and refreshes the buttons. TDBDualListDialog::Execute reads both statements in
 * one read-only snapshot transaction and gives the lists to a window. It copies them back only
 * when runModal reports OK.
 */
#include "editor/dialogs/DBDualListDialog.h"

#include <QAbstractListModel>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QVBoxLayout>

#include "common/Cp1252.h"

namespace kl {

namespace {

// The only MIME type the models offer and accept. A drag's payload is one byte naming the side it
// left, nothing about its rows.
const QString kDragFormat = QStringLiteral("application/x-kestloomz-dual-list");

}  // namespace

// One side of the lists as a list model. Dragging carries only the side it
// starts from; a drop on the other side moves that side's selection.
class TDualListModel final : public QAbstractListModel {
public:
    // Holds a reference to the window's lists and no rows of its own, so the lists must outlive
    // the model.
    TDualListModel(const TDualLists& lists, TListSide side, QObject* parent)
        : QAbstractListModel(parent), FLists(lists), FSide(side) {}

    // Called with the side the drag came from. The window wires it to MoveSelected, so a drop
    // moves that side's current selection, not the dragged indexes.
    std::function<void(TListSide from)> OnDrop;

    // These make the protected reset calls reachable from the window. Both models are reset on
    // every move, because a move changes both lists at once.
    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }

    int rowCount(const QModelIndex& parent = {}) const override {
        // A flat list: any valid parent has no children, so the view never asks for a tree.
        return parent.isValid() ? 0 : static_cast<int>(FLists.List(FSide).size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // Only the display and tooltip roles carry data. Rows past the list's end get an empty
        // value.
        if (!index.isValid() || index.row() >= rowCount() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
            return {};
        // The stored text is CP1252 and is converted to UTF-16 on each call.
        return QString::fromStdU16String(Cp1252ToUtf16(FLists.List(FSide)[static_cast<std::size_t>(index.row())].Text));
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        // Only the view's root takes drops. Rows can be dragged and selected, but they are not
        // drop targets themselves.
        if (!index.isValid()) return Qt::ItemIsDropEnabled;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    }
    QStringList mimeTypes() const override { return {kDragFormat}; }
    QMimeData* mimeData(const QModelIndexList&) const override {
        // The indexes are ignored: the payload is 'S' from the source side and 'D' from the
        // destination. Qt owns the returned object.
        auto* data = new QMimeData;
        data->setData(kDragFormat, QByteArray(1, FSide == TListSide::lsSource ? 'S' : 'D'));
        return data;
    }
    // Drags offer only copy, so the view never removes the dragged rows itself. The real move
    // happens through OnDrop.
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction | Qt::MoveAction; }
    bool canDropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex&) const override {
        // Accepts only a drag from the other side. For example, payload 'S' on the destination
        // model maps to lsSource, which is OtherSide(lsDest), so it is accepted. A drag dropped
        // back onto its own list is refused.
        return HasDrag(data) && DragSide(data) == OtherSide(FSide);
    }
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override {
        // Row, column and parent play no part. The result is true even when no OnDrop is set.
        if (!canDropMimeData(data, action, row, column, parent)) return false;
        if (OnDrop) OnDrop(OtherSide(FSide));
        return true;
    }

private:
    static bool HasDrag(const QMimeData* data) { return data && data->hasFormat(kDragFormat); }
    static TListSide DragSide(const QMimeData* data) {
        // Any payload other than "S", and a null pointer, counts as lsDest. Callers test HasDrag
        // first.
        return data && data->data(kDragFormat) == "S" ? TListSide::lsSource : TListSide::lsDest;
    }
    const TDualLists& FLists;
    TListSide FSide;
};

// The window owns its copy of the lists. Both models refer to that copy.
TDualListWindow::TDualListWindow(TDualLists lists, QWidget* parent) : QDialog(parent), FLists(std::move(lists)) {
    setObjectName(QStringLiteral("DualListDialog"));
    resize(620, 440);
    auto* grid = new QGridLayout(this);

    // Builds one side. `s` is FSource or FDest, which are members, so the filter lambda's
    // reference to it stays valid for the window's life. The suffix gives object names such as
    // List1 and Filter2.
    const auto makeSide = [this](TSide& s, TListSide side, const QString& caption, const char* suffix) {
        s.Model = new TDualListModel(FLists, side, this);
        s.Model->OnDrop = [this](TListSide from) { MoveSelected(from); };
        s.Proxy = new QSortFilterProxyModel(this);
        s.Proxy->setSourceModel(s.Model);
        // The filter is a plain substring match on the display text, ignoring letter case.
        s.Proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
        s.View = new QListView;
        s.View->setObjectName(QStringLiteral("List") + QLatin1String(suffix));
        s.View->setModel(s.Proxy);
        s.View->setSelectionMode(QAbstractItemView::ExtendedSelection);
        s.View->setUniformItemSizes(true);
        s.View->setEditTriggers(QAbstractItemView::NoEditTriggers);
        s.View->setDragEnabled(true);
        s.View->setAcceptDrops(true);
        s.View->setDropIndicatorShown(false);
        s.View->setDragDropMode(QAbstractItemView::DragDrop);
        s.View->setDefaultDropAction(Qt::CopyAction);
        // Both the view and the filter field send their key presses through eventFilter, which
        // handles Enter and Down.
        s.View->installEventFilter(this);
        s.Filter = new QLineEdit;
        s.Filter->setObjectName(QStringLiteral("Filter") + QLatin1String(suffix));
        s.Filter->setPlaceholderText(tr("Filter"));
        s.Filter->setClearButtonEnabled(true);
        s.Filter->installEventFilter(this);
        connect(s.Filter, &QLineEdit::textChanged, this, [this, &s](const QString& text) {
            s.Proxy->setFilterFixedString(text);
            UpdateButtons();
        });
        // The selection model is taken after setModel, because setModel gives the view a new
        // selection model. Connecting earlier would watch the wrong one.
        connect(s.View->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &TDualListWindow::UpdateButtons);
        connect(s.View, &QAbstractItemView::doubleClicked, this, [this, side] { MoveSelected(side); });
        auto* label = new QLabel(caption);
        label->setBuddy(s.View);
        return label;
    };
    QLabel* sourceLabel = makeSide(FSource, TListSide::lsSource, tr("&Source"), "1");
    QLabel* destLabel = makeSide(FDest, TListSide::lsDest, tr("&Destination"), "2");

    const auto button = [this](const QString& text, const char* name) {
        auto* b = new QPushButton(text);
        b->setObjectName(QLatin1String(name));
        // Auto-default is off here and on OK and Cancel, so no button becomes the dialog's default
        // and takes the Enter key that eventFilter uses.
        b->setAutoDefault(false);
        b->setFixedWidth(44);
        return b;
    };
    // A side's buttons move entries away from that side: FSource has ">" and ">>", FDest has "<"
    // and "<<".
    FSource.Move = button(QStringLiteral(">"), "MoveRight");
    FSource.MoveAll = button(QStringLiteral(">>"), "MoveAllRight");
    FDest.Move = button(QStringLiteral("<"), "MoveLeft");
    FDest.MoveAll = button(QStringLiteral("<<"), "MoveAllLeft");
    connect(FSource.Move, &QPushButton::clicked, this, [this] { MoveSelected(TListSide::lsSource); });
    connect(FSource.MoveAll, &QPushButton::clicked, this, [this] { MoveAllShown(TListSide::lsSource); });
    connect(FDest.Move, &QPushButton::clicked, this, [this] { MoveSelected(TListSide::lsDest); });
    connect(FDest.MoveAll, &QPushButton::clicked, this, [this] { MoveAllShown(TListSide::lsDest); });
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    // The stretches above and below keep the four buttons together in the middle of the column.
    for (QPushButton* b : {FSource.Move, FSource.MoveAll, FDest.Move, FDest.MoveAll}) buttons->addWidget(b);
    buttons->addStretch();

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    for (QAbstractButton* b : box->buttons())
        if (auto* push = qobject_cast<QPushButton*>(b)) push->setAutoDefault(false);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    grid->addWidget(sourceLabel, 0, 0);
    grid->addWidget(destLabel, 0, 2);
    grid->addWidget(FSource.Filter, 1, 0);
    grid->addWidget(FDest.Filter, 1, 2);
    grid->addWidget(FSource.View, 2, 0);
    grid->addLayout(buttons, 2, 1);
    grid->addWidget(FDest.View, 2, 2);
    grid->addWidget(box, 3, 0, 1, 3);
    // Row 2 and columns 0 and 2 stretch, so the lists take the extra space. The 44-pixel button
    // column stays narrow and the OK/Cancel box spans all three columns.
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);

    // Tab walks filter, list, the move buttons, filter, list, OK, Cancel.
    setTabOrder(FSource.Filter, FSource.View);
    setTabOrder(FSource.View, FSource.Move);
    setTabOrder(FSource.Move, FSource.MoveAll);
    setTabOrder(FSource.MoveAll, FDest.Move);
    setTabOrder(FDest.Move, FDest.MoveAll);
    setTabOrder(FDest.MoveAll, FDest.Filter);
    setTabOrder(FDest.Filter, FDest.View);
    // The source list starts with focus and its first row current but not selected (NoUpdate). ">"
    // therefore stays off, while Enter still moves that row through eventFilter.
    FSource.View->setFocus();
    if (FSource.Proxy->rowCount() > 0)
        FSource.View->selectionModel()->setCurrentIndex(FSource.Proxy->index(0, 0), QItemSelectionModel::NoUpdate);
    UpdateButtons();
}

TDualListWindow::~TDualListWindow() = default;

QListView* TDualListWindow::ListView(TListSide side) const { return Side(side).View; }
QLineEdit* TDualListWindow::FilterEdit(TListSide side) const { return Side(side).Filter; }
// `all` picks ">>" or "<<" instead of ">" or "<".
QPushButton* TDualListWindow::MoveButton(TListSide from, bool all) const {
    return all ? Side(from).MoveAll : Side(from).Move;
}

// The selected proxy indexes are mapped to source rows, because the lists are indexed by source
// row. For example, with filter "ab" showing source rows 2 and 5 as proxy rows 0 and 1, selecting
// both moves rows {2, 5}. An empty selection changes nothing. The resets clear both views'
// selections, and Moved rebuilds them from the landed rows.
void TDualListWindow::MoveSelected(TListSide from) {
    const TSide& s = Side(from);
    std::vector<int> rows;
    for (const QModelIndex& index : s.View->selectionModel()->selectedIndexes())
        rows.push_back(s.Proxy->mapToSource(index).row());
    if (rows.empty()) return;
    FSource.Model->BeginReset();
    FDest.Model->BeginReset();
    const std::vector<int> landed = FLists.Move(from, rows);
    FSource.Model->EndReset();
    FDest.Model->EndReset();
    Moved(from, landed);
}

void TDualListWindow::MoveAllShown(TListSide from) {
    const TSide& s = Side(from);
    // With filter text, only the rows the proxy shows are moved. If the filter hides every row,
    // nothing moves. Without filter text, the whole list moves through MoveAll.
    const bool filtered = !s.Filter->text().isEmpty();
    std::vector<int> rows;
    if (filtered)
        for (int r = 0; r < s.Proxy->rowCount(); ++r) rows.push_back(s.Proxy->mapToSource(s.Proxy->index(r, 0)).row());
    if (filtered && rows.empty()) return;
    FSource.Model->BeginReset();
    FDest.Model->BeginReset();
    const std::vector<int> landed = filtered ? FLists.Move(from, rows) : FLists.MoveAll(from);
    FSource.Model->EndReset();
    FDest.Model->EndReset();
    Moved(from, landed);
}

void TDualListWindow::Moved(TListSide from, const std::vector<int>& landed) {
    // The moved entries stay selected where they landed, in runs of rows.
    const TSide& target = Side(OtherSide(from));
    // Runs of consecutive landed rows become one range each. For example, landed {3, 4, 5, 9}
    // gives the ranges 3–5 and 9–9. Rows out of order only produce more short ranges.
    QItemSelection selection;
    for (std::size_t i = 0; i < landed.size();) {
        std::size_t j = i;
        while (j + 1 < landed.size() && landed[j + 1] == landed[j] + 1) ++j;
        selection.select(target.Model->index(landed[i], 0), target.Model->index(landed[j], 0));
        i = j + 1;
    }
    // The ranges are in model rows and are mapped through the target's filter. Landed rows the
    // filter hides drop out of the selection.
    const QItemSelection shown = target.Proxy->mapSelectionFromSource(selection);
    target.View->selectionModel()->select(shown, QItemSelectionModel::ClearAndSelect);
    // The mapped selection is empty when the target's filter hides every landed row. Then the
    // current row and scroll position are left alone.
    if (!shown.isEmpty()) {
        const QModelIndex first = shown.first().topLeft();
        target.View->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
        target.View->scrollTo(first);
    }
    const TSide& source = Side(from);
    // On the side the entries left, the first shown row becomes current without being selected, so
    // Enter has a row to act on.
    if (source.Proxy->rowCount() > 0)
        source.View->selectionModel()->setCurrentIndex(source.Proxy->index(0, 0), QItemSelectionModel::NoUpdate);
    UpdateButtons();
}

void TDualListWindow::UpdateButtons() {
    for (const TSide* s : {&FSource, &FDest}) {
        // Skips a side whose buttons do not exist yet. Signals wired in makeSide can arrive before
        // the constructor creates the buttons.
        if (!s->Move) continue;
        // Move needs a selection on its side. MoveAll needs at least one row shown through the
        // filter.
        s->Move->setEnabled(s->View->selectionModel()->hasSelection());
        s->MoveAll->setEnabled(s->Proxy->rowCount() > 0);
    }
}

bool TDualListWindow::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses are handled here. Everything else goes to QDialog.
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    for (TListSide side : {TListSide::lsSource, TListSide::lsDest}) {
        const TSide& s = Side(side);
        if (watched == s.View && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            // Enter moves the selection, or the entry the cursor is on.
            if (!s.View->selectionModel()->hasSelection() && s.View->currentIndex().isValid())
                s.View->selectionModel()->select(s.View->currentIndex(), QItemSelectionModel::Select);
            MoveSelected(side);
            return true;
        }
        if (watched == s.Filter && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down)) {
            // From the filter straight into what it left, on its first entry.
            s.View->setFocus();
            if (!s.View->selectionModel()->hasSelection() && s.Proxy->rowCount() > 0)
                s.View->selectionModel()->setCurrentIndex(s.Proxy->index(0, 0), QItemSelectionModel::ClearAndSelect);
            // Returning true keeps the key from also reaching the field or list.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// TDBDualListDialog -----------------------------------------------------------------------

bool TDBDualListDialog::Execute(const std::function<bool(QDialog&)>& runModal) {
    TDualLists lists;
    // Connecting before any dialog is built means a connection error throws before anything is
    // shown.
    FDatabase.Connect();
    {
        // One read-only snapshot for both statements, so the two lists reflect the same state of
        // the database.
        TFbTransaction transaction(FDatabase, TFbTransactionKind::ftReadOnlySnapshot);
        const auto read = [&](const std::string& sql, const TParams& params, TListSide side) {
            TFbQuery query(FDatabase, transaction, sql);
            // Parameters are bound by name.
            for (const auto& [name, value] : params) query.SetInteger(name, value);
            query.Execute();
            while (query.Fetch()) lists.Add(side, query.AsText(1), {query.AsInteger(0), side == TListSide::lsDest});
            query.Close();
        };
        read(SourceQuery, SourceParams, TListSide::lsSource);
        read(DestQuery, DestParams, TListSide::lsDest);
        // The braces end the transaction before the window opens, so no transaction stays open
        // while the user works.
        transaction.Commit();
    }
    TDualListWindow window(std::move(lists), Parent);
    window.setWindowTitle(Title);
    // A missing runModal counts as Cancel. On either, FLists keeps its earlier contents.
    if (!runModal || !runModal(window)) return false;
    // The result is copied out before the window, which owns it, is destroyed at the end of this
    // function.
    FLists = window.Lists();
    return true;
}

}  // namespace kl

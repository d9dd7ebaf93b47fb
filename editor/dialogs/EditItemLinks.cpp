/*
 * Builds the link picker around the data module's QryAllCollectionItems dataset, which the grid is
 * bound to. Open reopens that dataset for the current project and labels the item the links come
 * from. The filter field sets a row predicate on the same dataset, and Enter or a double-click in
 * the grid calls AddCurrent. AddCurrent asks the data module for the link and logs the outcome.
 * Filtering and linking do nothing until Open has made the dataset active, and Release clears the
 * filter and closes it again.
 */
#include "editor/dialogs/EditItemLinks.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "common/Cp1252.h"
#include "editor/DataModule.h"
#include "editor/views/GridHelper.h"

namespace kl {
namespace {

// Wraps a name in double quotes for the label and the log lines.
QString Quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

}  // namespace

TEditItemLinksForm::TEditItemLinksForm(Tdm1& dm, QWidget* parent) : QDialog(parent), FDm(dm) {
    setObjectName(QStringLiteral("EditItemLinksForm"));
    setWindowTitle(tr("Edit Web Item Links"));
    resize(567, 387);
    auto* layout = new QVBoxLayout(this);
    FMaster = new QLabel;
    FMaster->setObjectName(QStringLiteral("LinkMaster"));
    FMaster->setWordWrap(true);
    layout->addWidget(FMaster);

    auto* frame = new QGroupBox(tr(" Double-click to add a link to the selected item "));
    auto* frameLayout = new QVBoxLayout(frame);
    FFilter = new QLineEdit;
    FFilter->setObjectName(QStringLiteral("LinkFilter"));
    FFilter->setPlaceholderText(tr("Filter by collection or item name"));
    FFilter->setClearButtonEnabled(true);
    FFilter->installEventFilter(this);
    frameLayout->addWidget(FFilter);
    FGrid = new QTableView;
    FGrid->setObjectName(QStringLiteral("GridAllCollectionItems"));
    StyleGrid(FGrid);
    // The grid shows the data module's shared dataset, so filter and cursor changes made here are
    // seen there too.
    BindGrid(FGrid, FDm.QryAllCollectionItems());
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->horizontalHeader()->setStretchLastSection(true);
    FGrid->installEventFilter(this);  // after BindGrid's keys, so Enter links first
    connect(FGrid, &QAbstractItemView::doubleClicked, this, [this] { AddCurrent(); });
    frameLayout->addWidget(FGrid, 1);
    layout->addWidget(frame, 1);

    FLog = new QListWidget;
    FLog->setObjectName(QStringLiteral("LinkLog"));
    FLog->setMaximumHeight(52);
    // The log never takes focus, so the keyboard stays on the filter and the grid.
    FLog->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(FLog);

    auto* buttons = new QDialogButtonBox;
    QPushButton* close = buttons->addButton(tr("Close"), QDialogButtonBox::RejectRole);
    close->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    connect(FFilter, &QLineEdit::textChanged, this, &TEditItemLinksForm::ApplyFilter);
}

TEditItemLinksForm::~TEditItemLinksForm() = default;

void TEditItemLinksForm::Open() {
    TDataSet* all = FDm.QryAllCollectionItems();
    // The filter is removed before closing, so the reopened dataset shows every row. Parameter 0
    // is the current project's id.
    all->SetFilter(nullptr);
    all->Close();
    all->SetParam(0, FDm.CurrentProjectId());
    all->Open();
    PrepareGrid(FGrid);
    // Clearing the field also clears the dataset filter through ApplyFilter whenever it held text.
    FFilter->clear();
    FLog->clear();
    // The "Collection Items" tab may not be showing: say what links go from.
    const QString collection = FDm.QryEditCollection()->AsString("COLLECTION_NAME");
    ITableView* items = FDm.CollectionItemsView();
    // With no items view, no dataset behind it, or a null DATA_NAME, the label tells the user to
    // select an item first.
    const QVariant item = items && items->GetDataSet() ? items->GetDataSet()->Value("DATA_NAME") : QVariant();
    if (item.isNull())
        FMaster->setText(tr("No collection item is selected. Select one on the \"Collection Items\" tab first."));
    else
        FMaster->setText(tr("Links from %1 in the collection %2")
                             .arg(Quoted(items->GetDataSet()->AsString("DATA_NAME")), Quoted(collection)));
    FGrid->setFocus();
}

void TEditItemLinksForm::Release() {
    TDataSet* all = FDm.QryAllCollectionItems();
    // The same clear-then-close order as in Open, so the next Open starts unfiltered.
    all->SetFilter(nullptr);
    all->Close();
}

void TEditItemLinksForm::ApplyFilter(const QString& text) {
    TDataSet* all = FDm.QryAllCollectionItems();
    if (!all->Active()) return;
    // Surrounding spaces are ignored. A blank needle removes the filter instead of matching every
    // row.
    const QString needle = text.trimmed();
    if (needle.isEmpty()) {
        all->SetFilter(nullptr);
        return;
    }
    // A column the dataset lacks gives a negative index and is skipped in the test below.
    const int collection = all->FindField("COLLECTION_NAME");
    const int item = all->FindField("DATA_NAME");
    // Cached values are raw CP1252 bytes, decoded one character at a time before comparing.
    const auto decoded = [](const QVariant& v) {
        const QByteArray bytes = v.toByteArray();
        QString out;
        out.reserve(bytes.size());
        for (const char c : bytes) out.append(QChar(Cp1252ToUnicode(static_cast<unsigned char>(c))));
        return out;
    };
    // Captures by value, because the predicate outlives this call. A row matches when its
    // collection name or item name contains the needle, ignoring case. For example, "news" matches
    // an item named "Latest News".
    all->SetFilter([=](const TDataSet& ds, int row) {
        return (collection >= 0 && decoded(ds.CacheValue(row, collection)).contains(needle, Qt::CaseInsensitive)) ||
               (item >= 0 && decoded(ds.CacheValue(row, item)).contains(needle, Qt::CaseInsensitive));
    });
}

void TEditItemLinksForm::AddCurrent() {
    TDataSet* all = FDm.QryAllCollectionItems();
    // With no active dataset or no rows, nothing is linked and nothing is logged.
    if (!all->Active() || all->IsEmpty()) return;
    const QString name = Quoted(all->AsString("DATA_NAME")) + tr(" in ") + Quoted(all->AsString("COLLECTION_NAME"));
    // The ids come from the grid's current row. Each of the four outcomes writes its own log line.
    switch (FDm.AddItemLink(all->AsInteger("FK_COLLECTION_ID"), all->AsInteger("FK_DATA_ID"))) {
        case Tdm1::TLinkResult::lrAdded:
            FLog->addItem(tr("Linked to %1.").arg(name));
            break;
        case Tdm1::TLinkResult::lrExists:
            FLog->addItem(tr("Already linked to %1.").arg(name));
            break;
        case Tdm1::TLinkResult::lrNoMaster:
            FLog->addItem(tr("Nothing linked: no collection item is selected."));
            break;
        case Tdm1::TLinkResult::lrFailed:
            FLog->addItem(tr("Not linked to %1.").arg(name));
            break;
    }
    // Keeps the newest line visible in the short log.
    FLog->scrollToBottom();
}

bool TEditItemLinksForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter in the grid links the current row instead of whatever BindGrid does with it.
        if (watched == FGrid && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            AddCurrent();
            return true;
        }
        // Enter or Down in the filter moves to the grid without changing the filter.
        if (watched == FFilter && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down)) {
            FGrid->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace kl

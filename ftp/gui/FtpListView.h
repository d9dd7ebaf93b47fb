// TFtpListView: the remote file list of the visual FTP panel. One model
// shown by a tree view (details) or a list view (large icons, small icons,
// list), both sharing one selection. It never talks to the server; its
// owner fills it from a listing.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "ftp/gui/FtpListModel.h"

class QAbstractItemView;
class QItemSelectionModel;
class QKeyEvent;
class QListView;
class QMenu;
class QStackedLayout;
class QTreeView;

namespace kl {

class TOptionsView;

enum TViewStyle { vsLargeIcons, vsSmallIcons, vsList, vsDetails };

// What the current selection allows (UpdateSelectionFlags).
struct TSelectionFlags {
    bool SingleSelection = false;
    bool CanDelete = true;
    bool CanDownloadBatch = true;
    bool SingleFile = false;
    bool SingleFolder = false;
    bool CanRename = false;
};

class TFtpListView : public QWidget {
    Q_OBJECT
public:
    explicit TFtpListView(QWidget* parent = nullptr);

    [[nodiscard]] TFtpListModel& Model() { return *FModel; }
    // False (and nothing added) for a name no command could carry.
    bool AddEntry(const TFtpListEntry& entry) { return FModel->AddEntry(entry); }
    void ClearEntries() { FModel->ClearEntries(); }

    // Names of the selected folders and files, each followed by CR LF, and
    // the KB of the selected entries.
    void GetSelection(std::u16string& dirs, std::u16string& files, int64_t& kb) const;
    // The selected rows, in list order.
    [[nodiscard]] std::vector<int> SelectedRows() const;
    // The one selected row, or -1.
    [[nodiscard]] int SelectedRow() const;
    void SelectRow(int row);

    void UpdateColumns(bool connected, const TOptionsView& options);
    void UpdateSelectionFlags();
    [[nodiscard]] const TSelectionFlags& Flags() const { return FFlags; }

    // "View": four radio items (owned by `owner`). "Order": four radio items
    // (owned by the view).
    QMenu* ViewMenu(QWidget* owner);
    QMenu* OrderMenu();
    void SetViewStyle(TViewStyle style);
    [[nodiscard]] TViewStyle ViewStyle() const { return FStyle; }
    void ColumnClick(int column);

    // Starts in-place editing of the selected entry's name (nothing when the
    // list is read-only or nothing is selected).
    void EditSelected();
    void SetReadOnly(bool readOnly) { FModel->ReadOnly = readOnly; }
    void SetAcceptsDrops(bool accept);
    void SetPopupMenu(QMenu* menu) { FPopup = menu; }

    [[nodiscard]] QAbstractItemView* CurrentView() const;
    [[nodiscard]] QTreeView* DetailsView() const { return FDetails; }
    [[nodiscard]] QListView* IconsView() const { return FIcons; }

    // A key on the list; true when the owner took it.
    std::function<bool(QKeyEvent* event)> OnKey;
    std::function<void()> OnDoubleClick;
    std::function<void()> OnSelectionChanged;
    // Local paths dropped as text/uri-list.
    std::function<void(const QStringList& paths)> OnDrop;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TFtpListModel* FModel;
    QTreeView* FDetails;
    QListView* FIcons;
    QStackedLayout* FStack;
    QMenu* FPopup = nullptr;
    QMenu* FOrderMenu = nullptr;
    TViewStyle FStyle = vsDetails;
    TSelectionFlags FFlags;
};

}  // namespace kl

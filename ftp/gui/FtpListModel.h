// TFtpListModel: the entries of one remote folder as a Qt table (Name,
// Size, Date, Type). Each entry owns its TExtraFileData and keeps the exact
// bytes of its name from the listing, which every command on it uses; sizes
// and times stay values, so sorting never reads display texts back.
#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ftp/FtpExtraFileData.h"
#include "ftp/client/ListParser.h"
#include "ftp/gui/FileTypes.h"

namespace kl {

enum TSortKey { skName, skDate, skSize, skType };
enum TListColumn { lcName, lcSize, lcDate, lcType, lcCount };

struct TFtpListRow {
    std::string RawName;  // the listing's bytes
    QString Caption;      // RawName decoded from UTF-8 (invalid bytes as U+FFFD)
    std::unique_ptr<TExtraFileData> Data;
    double Modified = 0;      // days since 1899-12-30; 0: none (earlier than any date)
    bool HasSubItems = true;  // false for the ".." entry the owner adds
    QString TypeText;         // FileTypeName
    std::string NameKey;      // folders: " " + caption; a-z upper case
    std::string TypeKey;      // folders: " " + caption; else the type text
};

class TFtpListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TFtpListModel(QObject* parent = nullptr);
    ~TFtpListModel() override;

    // Adds one listing entry ("." and ".." are skipped, and so are names
    // holding CR, LF, NUL or "/", which would not name this entry in a
    // command: false then).
    bool AddEntry(const TFtpListEntry& entry);
    // The ".." entry of a folder below the root (no date, size 0).
    void AddParentEntry();
    void ClearEntries();
    // Between the two, added entries wait and reach the views in one insert
    // (a listing of 100,000 entries is one change, not 100,000).
    void BeginBulk() { FBulk = true; }
    void EndBulk();
    // Sorts by SortKey now and after every later change.
    void SortNow();
    // The entry at `row` takes the name `rawName` (after a rename on the server).
    void RenameEntry(int row, const std::string& rawName);

    [[nodiscard]] int Count() const { return int(FRows.size()); }
    [[nodiscard]] const TFtpListRow& Row(int row) const { return *FRows[std::size_t(row)]; }
    [[nodiscard]] const TExtraFileData& Record(int row) const { return *FRows[std::size_t(row)]->Data; }

    TSortKey SortKey = skName;
    std::array<bool, 4> Descending{};
    // Sorting by `key` with its own flag (the Order menu).
    void SetSortKey(TSortKey key);
    // A column header click: the current key flips its flag, another key
    // becomes current with the flag it had.
    void ColumnClick(TSortKey key);
    [[nodiscard]] static TSortKey KeyOfColumn(int column);

    int32_t FileCount = 0;
    int32_t DirCount = 0;
    int64_t TotalBytes = 0;

    bool ReadOnly = true;  // no in-place editing of names
    QStringList Captions{QString(), QString(), QString(), QString()};
    // An in-place edit ended with `text` on `row` (the model itself keeps the
    // old name; the owner renames on the server and then calls RenameEntry).
    std::function<void(int row, const QString& text)> OnEdited;

    [[nodiscard]] TFileTypes& Types() { return FTypes; }
    [[nodiscard]] QString SizeText(int row) const;
    [[nodiscard]] QString DateText(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    void FillKeys(TFtpListRow& row);
    void Append(std::unique_ptr<TFtpListRow> row);
    void Sort();
    [[nodiscard]] bool Less(const TFtpListRow& a, const TFtpListRow& b) const;

    std::vector<std::unique_ptr<TFtpListRow>> FRows;
    mutable TFileTypes FTypes;  // icons are made on first use
    bool FAutoSort = false;
    bool FBulk = false;
    std::vector<std::unique_ptr<TFtpListRow>> FStaged;
};

// The date and time display of a listing time (locale short date, long
// time without zone); empty for 0.
[[nodiscard]] QString ListDateText(double days);

}  // namespace kl

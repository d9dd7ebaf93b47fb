/*
 * Holds one remote folder's entries as a flat four-column Qt table, built from parsed listing
 * entries. AddEntry and AddParentEntry build a row, FillKeys derives its sort keys, and Append
 * either inserts the row at once or stages it while a bulk load is open; EndBulk then inserts
 * everything staged in one change. After SortNow, every insert and rename re-sorts, until
 * ClearEntries turns that off again.
 */
#include "ftp/gui/FtpListModel.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <iterator>

#include "ftp/NativeNames.h"
#include "ftp/gui/GuiText.h"

namespace kl {
namespace {

// a to z only: the order must not depend on the locale
std::string UpperAscii(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

// A listing name is one path component that a command can carry: a line
// break would inject commands, a "/" would make it another file's path.
bool CarriesBadBytes(const std::string& name) {
    // The explicit length 4 keeps the NUL in the searched set. Built from the literal alone, the
    // string would end before it, and a name with an embedded NUL would pass.
    return name.find_first_of(std::string("\r\n\0/", 4)) != std::string::npos;
}

}  // namespace

QString ListDateText(double days) {
    if (days == 0 || !std::isfinite(days) || std::fabs(days) > 3e6) return {};
    const double whole = std::floor(days);
    const QDate date = QDate(1899, 12, 30).addDays(qint64(whole));
    // The fraction of the day in milliseconds: 45000.5 gives day 45000 and 43200000 ms, which is
    // noon. For -0.25 the floor is -1, so the result is 18:00 on the day before the base date. The
    // clamp keeps a fraction that rounds up to a whole day inside that day.
    const int ms = std::clamp(int(std::llround((days - whole) * 86400000.0)), 0, 86399999);
    const QLocale locale;
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(u't');  // the zone: listing times carry none
    return locale.toString(date, QLocale::ShortFormat) + u' ' +
           locale.toString(QTime::fromMSecsSinceStartOfDay(ms), timeFormat.trimmed());
}

TFtpListModel::TFtpListModel(QObject* parent) : QAbstractTableModel(parent) {}
TFtpListModel::~TFtpListModel() = default;

// A leading space on folder keys puts folders ahead of names starting with a letter or digit in
// ascending order, and NameKey upper-cases only a-z. TypeText is recomputed only for rows with
// sub-items, so the ".." row keeps an empty one. A folder's TypeKey is its raw name; a file's
// TypeKey is the UTF-8 of its type text.
void TFtpListModel::FillKeys(TFtpListRow& row) {
    const bool folder = row.Data->IsDirectory;
    row.NameKey = UpperAscii((folder ? " " : "") + row.RawName);
    if (row.HasSubItems) row.TypeText = FTypes.FileTypeName(row.Caption, folder);
    row.TypeKey = folder ? " " + row.RawName : row.TypeText.toStdString();
}

// While a bulk load is open the row is only staged and views hear nothing. Otherwise it goes in at
// the end as a one-row insert and is then moved by Sort when auto-sorting is on.
void TFtpListModel::Append(std::unique_ptr<TFtpListRow> row) {
    if (FBulk) {
        FStaged.push_back(std::move(row));
        return;
    }
    const int at = Count();
    beginInsertRows({}, at, at);
    FRows.push_back(std::move(row));
    endInsertRows();
    if (FAutoSort) Sort();
}

bool TFtpListModel::AddEntry(const TFtpListEntry& entry) {
    // The current and parent entries of a listing are dropped but reported as accepted; the parent
    // row comes from AddParentEntry instead.
    if (entry.FileName == "." || entry.FileName == "..") return true;
    if (entry.FileName.empty() || CarriesBadBytes(entry.FileName)) return false;
    auto row = std::make_unique<TFtpListRow>();
    row->RawName = entry.FileName;
    row->Caption = QString::fromUtf8(entry.FileName);
    row->Data = TExtraFileData::FromListEntry(entry);
    row->Data->Name = FromNativeName(entry.FileName);  // the bytes, whatever they are
    row->Modified = entry.ModifiedDate;
    if (row->Data->IsDirectory) {
        ++DirCount;
        row->Data->Size = -1;  // folders order before all files by size
    } else {
        ++FileCount;
        TotalBytes += row->Data->Size;
    }
    FillKeys(*row);
    Append(std::move(row));
    return true;
}

void TFtpListModel::AddParentEntry() {
    auto row = std::make_unique<TFtpListRow>();
    row->RawName = "..";
    row->Caption = QStringLiteral("..");
    row->Data = std::make_unique<TExtraFileData>();
    row->Data->Name = u"..";
    row->Data->IsDirectory = true;
    row->Data->UpdateIcon();
    // With HasSubItems false and Modified left at 0, the size, date and type cells of this row
    // stay empty.
    row->HasSubItems = false;
    FillKeys(*row);
    Append(std::move(row));
}

// Closes the bulk load even when nothing was staged. With 3 rows shown and 5 staged, one insert of
// rows 3 to 7 reaches the views. The early return avoids announcing a range whose last row lies
// below its first.
void TFtpListModel::EndBulk() {
    FBulk = false;
    if (FStaged.empty()) return;
    beginInsertRows({}, Count(), Count() + int(FStaged.size()) - 1);
    std::move(FStaged.begin(), FStaged.end(), std::back_inserter(FRows));
    FStaged.clear();
    endInsertRows();
    if (FAutoSort) Sort();
}

// Empties both the shown and the staged rows in one reset, and turns auto-sorting off until the
// next SortNow.
void TFtpListModel::ClearEntries() {
    beginResetModel();
    FRows.clear();
    FStaged.clear();
    FAutoSort = false;
    endResetModel();
}

void TFtpListModel::SortNow() {
    EndBulk();
    FAutoSort = true;
    Sort();
}

// Out-of-range rows are ignored. The whole row is reported changed because caption, icon and type
// text can all follow the name.
void TFtpListModel::RenameEntry(int row, const std::string& rawName) {
    if (row < 0 || row >= Count()) return;
    TFtpListRow& r = *FRows[std::size_t(row)];
    r.RawName = rawName;
    r.Caption = QString::fromUtf8(rawName);
    r.Data->Name = FromNativeName(rawName);
    r.Data->UpdateIcon();
    FillKeys(r);
    emit dataChanged(index(row, 0), index(row, lcCount - 1));
    if (FAutoSort) Sort();
}

TSortKey TFtpListModel::KeyOfColumn(int column) {
    switch (column) {
        case lcSize:
            return skSize;
        case lcDate:
            return skDate;
        case lcType:
            return skType;
        default:
            return skName;
    }
}

void TFtpListModel::SetSortKey(TSortKey key) {
    SortKey = key;
    Sort();
}

// Example: sorted by name ascending, a click on Size switches to size with Size's stored flag, and
// a second click on Size flips it to descending. A click back on Name sorts by name in the
// direction Name had.
void TFtpListModel::ColumnClick(TSortKey key) {
    if (key == SortKey)
        Descending[key] = !Descending[key];
    else
        SortKey = key;
    Sort();
}

// Compares stored values only. Rows without a date hold 0 and so come before every dated row.
bool TFtpListModel::Less(const TFtpListRow& a, const TFtpListRow& b) const {
    switch (SortKey) {
        case skName:
            return a.NameKey < b.NameKey;
        case skDate:
            return a.Modified < b.Modified;
        case skSize:
            return a.Data->Size < b.Data->Size;
        case skType:
            return a.TypeKey < b.TypeKey;
    }
    return false;
}

// Persistent indexes, such as the selection and current item, are tied to row numbers. So each
// one's row object is noted before sorting, and afterwards every index is moved to the row where
// that object ended up. The layout signals bracket the change so views refresh once.
void TFtpListModel::Sort() {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<const TFtpListRow*> held;
    held.reserve(std::size_t(before.size()));
    for (const auto& i : before) held.push_back(FRows[std::size_t(i.row())].get());
    // Reversing by swapping the arguments, rather than negating Less, keeps equal rows equal, so
    // ties stay in their previous order under either direction.
    const bool desc = Descending[SortKey];
    // Stored values under one key: a strict weak order, reversed by swapping.
    std::stable_sort(FRows.begin(), FRows.end(),
                     [&](const auto& a, const auto& b) { return desc ? Less(*b, *a) : Less(*a, *b); });
    if (!before.isEmpty()) {
        QHash<const TFtpListRow*, int> rowOf;
        for (std::size_t r = 0; r < FRows.size(); ++r) rowOf.insert(FRows[r].get(), int(r));
        QModelIndexList after;
        after.reserve(before.size());
        for (qsizetype i = 0; i < before.size(); ++i)
            after.push_back(index(rowOf.value(held[std::size_t(i)]), before[i].column()));
        changePersistentIndexList(before, after);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QString TFtpListModel::SizeText(int row) const {
    const TFtpListRow& r = Row(row);
    // Empty for the parent row and for folders. Otherwise it is the KB figure in locale digits,
    // e.g. 1234 becomes "1,234 KB" under an English locale.
    if (!r.HasSubItems || r.Data->IsDirectory) return {};
    return QLocale().toString(qlonglong(r.Data->SizeKB())) + QStringLiteral(" KB");
}

QString TFtpListModel::DateText(int row) const {
    const TFtpListRow& r = Row(row);
    return r.HasSubItems ? ListDateText(r.Modified) : QString();
}

int TFtpListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }
int TFtpListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : lcCount; }

QVariant TFtpListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= Count()) return {};
    const TFtpListRow& r = Row(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            switch (index.column()) {
                case lcName:
                    return r.Caption;
                case lcSize:
                    return SizeText(index.row());
                case lcDate:
                    return DateText(index.row());
                case lcType:
                    return r.TypeText;
            }
            break;
        case Qt::DecorationRole:
            if (index.column() == lcName) return FTypes.Icon(r.Data->IconIndex);
            break;
        case Qt::TextAlignmentRole:
            if (index.column() == lcSize) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            break;
    }
    return {};
}

QVariant TFtpListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= lcCount) return {};
    if (role == Qt::DisplayRole) return Captions[section];
    if (role == Qt::TextAlignmentRole && section == lcSize)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags TFtpListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Only the name cell of an ordinary entry is editable, and only when the list is not
    // read-only. The parent row can never be renamed.
    if (index.isValid() && index.column() == lcName && !ReadOnly && !Row(index.row()).Data->IsParentDir())
        f |= Qt::ItemIsEditable;
    return f;
}

bool TFtpListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.column() != lcName || ReadOnly) return false;
    if (OnEdited) OnEdited(index.row(), value.toString());
    return false;  // the name changes once the server has renamed the entry
}

}  // namespace kl

/*
 * Implements TDataSet as a Qt table model over a TRowCache. Open fills the cache through FStore
 * inside a model reset, navigation and editing go through the cache's states (browse, edit,
 * insert), and each change reaches views through the matching begin/end pair or dataChanged, plus
 * the CurrentChanged and StateChanged signals. Text values cross as Windows-1252 bytes in a
 * QByteArray; FromCp1252 and ToCp1252 convert them, while StorableText, ParseText and DisplayText
 * move between typed text and stored values. SetRecNo, Append, SetFilter and sort first post a
 * pending edit through CheckBrowseMode, and a false from an event handler stops the step.
 */
#include "editor/data/DataSet.h"

#include <QDateTime>
#include <QFont>
#include <QObject>

#include "common/Cp1252.h"
#include "common/StringList.h"

namespace kl {
namespace {

// The length comes from the array, not from a terminator, and the bytes are decoded to UTF-16
// before the QString is built.
QString FromCp1252(const QByteArray& bytes) {
    const std::u16string text =
        Cp1252ToUtf16(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// SetString passes text-kind input through StorableText before this, so only characters
// Windows-1252 holds (or references built from them) reach the encoder there.
QByteArray ToCp1252(const QString& text) {
    const std::string bytes = Utf16ToCp1252(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())));
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// fkBlob counts as text here, so SetString and ParseText encode it to Windows-1252 like the short
// text kinds.
bool IsTextKind(TFbFieldKind kind) {
    return kind == TFbFieldKind::fkText || kind == TFbFieldKind::fkBlobText || kind == TFbFieldKind::fkBlob;
}

}  // namespace

TDataSet::TDataSet(TFbDatabase& database, std::string name, QObject* parent)
    : QAbstractTableModel(parent), FCache(std::move(name)), FStore(database) {}

TDataSet::~TDataSet() = default;

// Grows FParams with zeros up to `index`: setting parameter 2 on an empty list gives {0, 0,
// value}. Negative indexes are ignored.
void TDataSet::SetParam(int index, int32_t value) {
    if (index < 0) return;
    if (FParams.size() <= static_cast<std::size_t>(index)) FParams.resize(static_cast<std::size_t>(index) + 1, 0);
    FParams[static_cast<std::size_t>(index)] = value;
}

// Values ---------------------------------------------------------------------------------

QVariant TDataSet::ToVariant(const TFieldValue& value) {
    // int32_t and double pass through, a string becomes a QByteArray with the same bytes, and any
    // other alternative gives a null QVariant, which is SQL NULL.
    if (const auto* i = std::get_if<int32_t>(&value)) return *i;
    if (const auto* d = std::get_if<double>(&value)) return *d;
    if (const auto* s = std::get_if<std::string>(&value))
        return QByteArray(s->data(), static_cast<qsizetype>(s->size()));
    return {};
}

// A null QVariant gives the default TFieldValue. Otherwise the field's kind picks the alternative:
// the text "12" on an fkInteger field becomes int32_t 12, and any kind not listed is stored as a
// byte string.
TFieldValue TDataSet::FromVariant(const TField& field, const QVariant& value) {
    if (value.isNull()) return {};
    switch (field.Kind) {
        case TFbFieldKind::fkInteger:
        case TFbFieldKind::fkBoolean:
            return static_cast<int32_t>(value.toInt());
        case TFbFieldKind::fkNumeric:
        case TFbFieldKind::fkTimestamp:
            return value.toDouble();
        default: {
            const QByteArray bytes = value.toByteArray();
            return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        }
    }
}

// Opening ----------------------------------------------------------------------------------

void TDataSet::Open() {
    // Refused while the database is closed. The cache is cleared inside the reset, so no view
    // reads the old rows while the new fields are loading.
    if (!Writable()) throw EKestError(kDatabaseClosedText);
    beginResetModel();
    FCache.Clear();
    try {
        std::vector<TField> fields;
        std::vector<TRow> rows;
        FStore.ReadAll(FSql, FParams, fields, rows);
        FCache.Load(std::move(fields), std::move(rows));
    } catch (...) {
        endResetModel();
        emit StateChanged();
        emit CurrentChanged(-1);
        throw;
    }
    endResetModel();
    emit StateChanged();
    emit CurrentChanged(RecNo());
}

void TDataSet::Close() {
    // Already closed with nothing cached, so no reset or signals are sent.
    if (!Active() && RecordCount() == 0 && Fields().empty()) return;
    beginResetModel();
    FCache.Clear();
    endResetModel();
    emit StateChanged();
    emit CurrentChanged(-1);
}

void TDataSet::SetWritable(bool writable) {
    if (Writable() == writable) return;
    FCache.SetWritable(writable);
    emit StateChanged();
    // Every cell is reported changed, so views read their data and flags again under the new
    // writability.
    if (!IsEmpty()) emit dataChanged(index(0, 0), index(RecordCount() - 1, columnCount() - 1));
}

// Fields and rows ------------------------------------------------------------------

void TDataSet::SetCurrentInternal(int row) {
    // CurrentChanged is sent only for a real move. Callers have already run BeforeScroll and
    // posted.
    if (row == RecNo()) return;
    FCache.SetCurrent(row);
    emit CurrentChanged(row);
}

bool TDataSet::SetRecNo(int row) {
    // While a row is being removed the views' moves are theirs alone; the
    // list picks its own current row afterwards.
    if (FRemovingRow || !Active() || IsEmpty()) return false;
    // Out-of-range requests are clamped: Next on the last of 5 rows asks for 5, is clamped to 4,
    // and returns true without any event.
    row = std::clamp(row, 0, RecordCount() - 1);
    if (row == RecNo()) return true;
    // BeforeScroll runs while the edit is still open, before the post. A failed post also keeps
    // the row.
    if (BeforeScroll && !BeforeScroll(*this)) return false;
    if (!CheckBrowseMode()) return false;
    SetCurrentInternal(row);
    return true;
}

bool TDataSet::Locate(std::string_view field, int32_t value) {
    const int row = FCache.FindRow(FindField(field), value);
    // False both when no row matches and when SetRecNo refuses the move.
    return row >= 0 && SetRecNo(row);
}

QVariant TDataSet::Value(int row, int field) const { return ToVariant(FCache.Value(row, field)); }

QVariant TDataSet::Value(std::string_view field) const { return Value(RecNo(), FindField(field)); }

int32_t TDataSet::AsInteger(std::string_view field, int32_t fallback) const {
    const QVariant v = Value(field);
    return v.isNull() ? fallback : v.toInt();
}

// Non-null values go through DisplayText, so text is decoded from Windows-1252 and a timestamp
// comes back as "yyyy-MM-dd hh:mm:ss".
QString TDataSet::AsString(std::string_view field) const {
    const QVariant v = Value(field);
    if (v.isNull()) return {};
    const int f = FindField(field);
    return DisplayText(Fields()[static_cast<std::size_t>(f)], v);
}

bool TDataSet::SetValue(std::string_view field, const QVariant& value) {
    const int f = FindField(field);
    if (f < 0 || RecNo() < 0) return false;
    // A browsing list enters edit state on the first change. If Edit fails, or the list is in any
    // other non-editing state, nothing is written.
    if (State() == TDataSetState::dsBrowse && !Edit()) return false;
    if (!Editing()) return false;
    // When SetBufferValue returns false the call still succeeds, but no change signals are sent.
    if (!FCache.SetBufferValue(f, FromVariant(Fields()[static_cast<std::size_t>(f)], value))) return true;
    emit dataChanged(index(RecNo(), f), index(RecNo(), f));
    emit FieldValueChanged(f);
    return true;
}

// Text kinds are checked by StorableText and stored as Windows-1252 bytes. Other kinds go through
// ParseText. Each refusal goes to OnInvalidValue and returns false with the row unchanged.
bool TDataSet::SetString(std::string_view field, const QString& text) {
    const int f = FindField(field);
    if (f < 0) return false;
    const TField& def = Fields()[static_cast<std::size_t>(f)];
    bool ok = true;
    QVariant value;
    if (IsTextKind(def.Kind)) {
        QString error;
        const QString storable = StorableText(def, text, &error);
        if (!error.isEmpty()) {
            if (OnInvalidValue) OnInvalidValue(error);
            return false;
        }
        value = QVariant(ToCp1252(storable));
    } else {
        // Blank text parses to a null value with ok true, so clearing a number cell stores NULL.
        value = ParseText(def, text, &ok);
        if (!ok) {
            if (OnInvalidValue)
                OnInvalidValue(
                    QObject::tr("\"%1\" is not a valid value for %2.").arg(text, QString::fromStdString(def.Label())) +
                    (def.Kind == TFbFieldKind::fkTimestamp
                         ? QObject::tr(" Write a date as 2024-05-01 or 2024-05-01 10:00:00.")
                         : QString()));
            return false;
        }
    }
    return SetValue(field, value);
}

// Every BLOB field takes references. A short text field does only when its name ends in one of the
// suffixes below: PAGE_TITLE does, TITLE_TEXT does not.
bool TDataSet::TakesCharacterReferences(const TField& field) {
    if (field.Kind == TFbFieldKind::fkBlobText || field.Kind == TFbFieldKind::fkBlob) return true;
    const std::string& name = field.FieldName;
    const auto endsWith = [&](std::string_view suffix) {
        return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    // Page titles and META contents end up in HTML as they are.
    return endsWith("_TITLE") || endsWith("_KEYWORDS") || endsWith("_ABSTRACT");
}

// Walks the text by code point, joining surrogate pairs. In a field that takes references, U+0151
// becomes "&#337;". In any other field the first such character stops the scan with an error
// naming "U+0151", and the input comes back unchanged.
QString TDataSet::StorableText(const TField& field, const QString& text, QString* error) {
    error->clear();
    QString out;
    out.reserve(text.size());
    const bool references = TakesCharacterReferences(field);
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t cp = text[i].unicode();
        qsizetype units = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
            units = 2;
        }
        if (UnicodeToCp1252(cp)) {
            out += text[i];
        } else if (references) {
            out += QStringLiteral("&#%1;").arg(static_cast<uint>(cp));
        } else {
            *error =
                QObject::tr("%1 cannot hold the character \"%2\" (U+%3): the database stores Windows-1252 text only.")
                    .arg(QString::fromStdString(field.Label()), text.mid(i, units),
                         QString::number(static_cast<uint>(cp), 16).toUpper().rightJustified(4, QLatin1Char('0')));
            return text;
        }
        // Steps over the low surrogate of a pair read as one code point.
        i += units - 1;
    }
    // Length is counted in encoded bytes after references are inserted, so one replaced character
    // adds the six bytes of "&#337;" toward the limit.
    if (field.Length > 0 && ToCp1252(out).size() > field.Length) {
        *error = QObject::tr("%1 takes at most %2 characters; this text has %3.")
                     .arg(QString::fromStdString(field.Label()))
                     .arg(field.Length)
                     .arg(ToCp1252(out).size());
        return text;
    }
    return out;
}

// Editing --------------------------------------------------------------------------

bool TDataSet::Edit() {
    // Already editing counts as success. Otherwise the cache decides whether the row may enter
    // edit state.
    if (Editing()) return true;
    if (!FCache.Edit()) return false;
    emit StateChanged();
    NotifyRow(RecNo());  // the grid marks the row
    return true;
}

bool TDataSet::Append() {
    // BeforeScroll may refuse as for any move, and the current row's pending edit is posted before
    // the new row appears.
    if (!CanModify()) return false;
    if (BeforeScroll && !BeforeScroll(*this)) return false;
    if (!CheckBrowseMode()) return false;
    // The new row goes at the end of the view, at the index equal to the count before the insert.
    const int viewRow = RecordCount();
    beginInsertRows({}, viewRow, viewRow);
    FCache.AppendRow();
    endInsertRows();
    // Defaults (ids from generators) come before anyone sees the row.
    try {
        if (OnNewRecord) OnNewRecord(*this);
    } catch (...) {
        Cancel();
        emit CurrentChanged(RecNo());
        throw;
    }
    emit StateChanged();
    emit CurrentChanged(RecNo());
    return true;
}

bool TDataSet::Post() {
    // Nothing pending counts as success. AboutToPost lets controls write into the buffer, and a
    // handler may end the edit itself, hence the second check.
    if (!Editing()) return true;
    emit AboutToPost();
    if (!Editing()) return true;
    // A closed database is reported through OnPostError, and the row stays in edit state.
    if (!Writable()) {
        if (OnPostError) OnPostError(*this, kDatabaseClosedText);
        return false;
    }
    if (BeforePost && !BeforePost(*this)) return false;
    FCache.PostBuffer();
    emit StateChanged();
    NotifyRow(RecNo());
    // AfterPost runs only after the buffer is in the cache and the row is repainted.
    if (AfterPost) AfterPost(*this);
    return true;
}

void TDataSet::Cancel() {
    if (State() == TDataSetState::dsInsert) {
        // A grid moves its current row away from a row that goes; that move
        // must not post the row being cancelled.
        const int viewRow = RecNo();
        FRemovingRow = true;
        beginRemoveRows({}, viewRow, viewRow);
        FCache.CancelInsert(viewRow);
        endRemoveRows();
        FRemovingRow = false;
        emit StateChanged();
        emit CurrentChanged(RecNo());
        return;
    }
    // An edit is undone in the cache, and the row keeps its place.
    if (State() == TDataSetState::dsEdit) {
        FCache.CancelEdit();
        emit StateChanged();
        NotifyRow(RecNo());  // bound controls show the cached values again
    }
}

bool TDataSet::CheckBrowseMode() {
    if (Editing()) return Post();
    return true;
}

bool TDataSet::Delete() {
    // A row still being inserted is dropped as a cancel, without BeforeDelete or AfterPost.
    if (State() == TDataSetState::dsInsert) {
        Cancel();
        return true;
    }
    if (!CanModify() || RecNo() < 0) return false;
    if (BeforeDelete && !BeforeDelete(*this)) return false;
    // An open edit on the row is discarded, not posted, before the row goes.
    if (State() == TDataSetState::dsEdit) Cancel();
    const int viewRow = RecNo();
    // As in Cancel, SetRecNo refuses the moves views make while the row is removed.
    FRemovingRow = true;
    beginRemoveRows({}, viewRow, viewRow);
    FCache.DeleteRow(viewRow);
    endRemoveRows();
    FRemovingRow = false;
    emit CurrentChanged(RecNo());
    // A delete also ends with AfterPost, so that one handler follows both kinds of change.
    if (AfterPost) AfterPost(*this);
    return true;
}

// Applying ------------------------------------------------------------------------------

TReconcileAction TDataSet::Reconcile(TUpdateKind kind, const std::string& message, const TRow& values) {
    // With no handler, every update error aborts. Otherwise the failed row's values are passed as
    // field name and display text, in field order.
    if (!OnReconcileError) return TReconcileAction::raAbort;
    TReconcileInfo info;
    info.DataSetName = Name();
    info.Kind = kind;
    info.Message = message;
    for (std::size_t i = 0; i < Fields().size(); ++i)
        info.Values.emplace_back(Fields()[i].FieldName, DisplayText(Fields()[i], ToVariant(values[i])));
    return OnReconcileError(info);
}

bool TDataSet::ApplyUpdates() {
    bool reshaped = false;
    // The cache writes its change log through FStore and asks Reconcile about each failure. When
    // it sets `reshaped`, views are reset and the current row is announced again.
    const bool written = FCache.ApplyUpdates(
        FStore,
        [this](TUpdateKind kind, const std::string& message, const TRow& values) {
            return Reconcile(kind, message, values);
        },
        reshaped);
    if (reshaped) {
        beginResetModel();
        FCache.ResetView();
        endResetModel();
        emit CurrentChanged(RecNo());
    }
    return written;
}

void TDataSet::SetFilter(std::function<bool(const TDataSet&, int)> filter) {
    // If the pending edit cannot be posted, the filter stays as it was. The wrapper hands the
    // user's filter this list along with the cache row index.
    if (!CheckBrowseMode()) return;
    beginResetModel();
    if (filter)
        FCache.SetFilter([this, filter = std::move(filter)](int rowIndex) { return filter(*this, rowIndex); });
    else
        FCache.SetFilter(nullptr);
    endResetModel();
    emit CurrentChanged(RecNo());
}

// Text forms ------------------------------------------------------------------------------

QString TDataSet::DisplayText(const TField& field, const QVariant& value) {
    if (value.isNull()) return {};
    switch (field.Kind) {
        case TFbFieldKind::fkInteger:
        case TFbFieldKind::fkBoolean:
            return QString::number(value.toInt());
        case TFbFieldKind::fkNumeric:
            return QString::number(value.toDouble());
        case TFbFieldKind::fkTimestamp: {
            const double days = value.toDouble();
            // A zero timestamp is shown as empty text rather than as the epoch date.
            if (days == 0) return {};
            const TDateTimeParts p = DecodeDateTime(days);
            const QDateTime dt(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second));
            return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        }
        default:
            return FromCp1252(value.toByteArray());
    }
}

QVariant TDataSet::ParseText(const TField& field, const QString& text, bool* ok) {
    *ok = true;
    const QString t = text.trimmed();
    // Text kinds are encoded untrimmed, so spaces around a title are kept. Other kinds are
    // trimmed, and blank input gives NULL.
    if (IsTextKind(field.Kind)) return QVariant(ToCp1252(text));
    if (t.isEmpty()) return {};
    switch (field.Kind) {
        case TFbFieldKind::fkInteger:
        case TFbFieldKind::fkBoolean: {
            const int v = t.toInt(ok);
            return *ok ? QVariant(v) : QVariant();
        }
        case TFbFieldKind::fkNumeric: {
            const double v = t.toDouble(ok);
            return *ok ? QVariant(v) : QVariant();
        }
        case TFbFieldKind::fkTimestamp: {
            // Formats are tried longest first: "2024-05-01 10:00" fails the first format, matches
            // the second, and is stored with second 0.
            for (const char* format : {"yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm", "yyyy-MM-dd"}) {
                const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(format));
                if (dt.isValid()) {
                    const QDate d = dt.date();
                    const QTime tm = dt.time();
                    return EncodeDateTime(d.year(), d.month(), d.day(), tm.hour(), tm.minute(), tm.second());
                }
            }
            *ok = false;
            return {};
        }
        default:
            *ok = false;
            return {};
    }
}

// Model ------------------------------------------------------------------------------------

int TDataSet::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : RecordCount(); }

int TDataSet::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(Fields().size());
}

QVariant TDataSet::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const TField& field = Fields()[static_cast<std::size_t>(index.column())];
    const QVariant value = Value(index.row(), index.column());
    if (role == Qt::DisplayRole) {
        QString text = DisplayText(field, value);
        // One line per cell; long texts are edited in the lower tabs.
        if (text.size() > 200) text.truncate(200);
        // Truncation comes before the line breaks are replaced, so a CR LF pair becomes a single
        // space.
        return text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QString());
    }
    // The editor gets the full text, not the shortened one-line form.
    if (role == Qt::EditRole) return DisplayText(field, value);
    if (role == Qt::FontRole && index.row() == RecNo() && Editing()) {
        // The row being changed, until it is posted or cancelled.
        QFont font;
        font.setItalic(true);
        return font;
    }
    return {};
}

QVariant TDataSet::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return {};
    if (section < 0 || section >= columnCount()) return {};
    // Column headers use each field's label. Rows have no header.
    return QString::fromStdString(Fields()[static_cast<std::size_t>(section)].Label());
}

Qt::ItemFlags TDataSet::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // When CanModify is false the base flags are returned, so no cell opens an editor.
    if (!index.isValid() || !CanModify()) return f;
    const TField& field = Fields()[static_cast<std::size_t>(index.column())];
    // Long texts are edited in their own editors, never in a one-line cell.
    if (field.Kind == TFbFieldKind::fkBlobText || field.Kind == TFbFieldKind::fkBlob) return f;
    if (!FCache.Writes(field)) return f;
    return f | Qt::ItemIsEditable;
}

bool TDataSet::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || !CanModify()) return false;
    // Editing a cell on another row first moves there, which posts any pending edit. A refused
    // move refuses the edit.
    if (index.row() != RecNo() && !SetRecNo(index.row())) return false;
    const TField& field = Fields()[static_cast<std::size_t>(index.column())];
    // A double for a timestamp column is stored directly as days. Everything else is taken as
    // text, so SetString's checks and messages apply.
    if (value.userType() == QMetaType::Double && field.Kind == TFbFieldKind::fkTimestamp)
        return SetValue(field.FieldName, value);
    // An unreadable value is refused with a message; the cell keeps its value.
    return SetString(field.FieldName, value.toString());
}

void TDataSet::sort(int column, Qt::SortOrder order) {
    // Sorting is skipped when a pending edit cannot be posted. The cache reorders its view inside
    // a reset, and the current row is announced again.
    if (!Active() || !CheckBrowseMode()) return;
    beginResetModel();
    FCache.SetSort(column, order == Qt::DescendingOrder);
    endResetModel();
    emit CurrentChanged(RecNo());
}

void TDataSet::RereadUnchangedRows() {
    // Only open, editable, non-empty lists reread. Every cell is then reported changed, since any
    // row may hold new values.
    if (!Active() || !Editable() || RecordCount() == 0) return;
    FCache.RereadUnchanged(FStore);
    emit dataChanged(index(0, 0), index(RecordCount() - 1, columnCount() - 1));
}

void TDataSet::NotifyRow(int viewRow) {
    // Out-of-range rows and lists without fields are ignored, so callers may pass a RecNo of -1.
    if (viewRow < 0 || viewRow >= RecordCount() || Fields().empty()) return;
    emit dataChanged(index(viewRow, 0), index(viewRow, columnCount() - 1));
}

void TDataSet::FieldsChanged() {
    // No signal without fields, since the section range would run from 0 to -1.
    if (!Fields().empty()) emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

}  // namespace kl

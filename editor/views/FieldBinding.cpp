/*
 * Ties single widgets to one field of a TDataSet's current row. Each link subclass supplies Load
 * (field to widget) and SetReadOnly, and TFieldLink::Refresh runs both whenever the list changes
 * its current row, its state or its data. Load runs with FLoading set, and the links' change
 * handlers return early while it is set, so showing a value never writes it back. User edits go
 * through WriteString or WriteValue, which set FWriting so that a Refresh caused by the write
 * itself updates only the read-only state. When the list refuses a write, the handler calls
 * Refresh to show the stored value again.
 */
#include "editor/views/FieldBinding.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "common/Cp1252.h"
#include "editor/data/DataSet.h"

namespace kl {
namespace {

// Dynamic property name under which a link records its list on the bound widget; DataSetOf reads
// it back.
constexpr const char* kDataSetProperty = "klDataSet";

}  // namespace

TFieldLink::TFieldLink(TDataSet* dataSet, std::string field, QWidget* widget)
    : QObject(widget), FDataSet(dataSet), FField(std::move(field)) {
    // Lets DataSetOf find the list from this widget or from any widget inside it.
    widget->setProperty(kDataSetProperty, QVariant::fromValue<QObject*>(dataSet));
    connect(dataSet, &TDataSet::CurrentChanged, this, &TFieldLink::Refresh);
    connect(dataSet, &TDataSet::StateChanged, this, &TFieldLink::Refresh);
    connect(dataSet, &QAbstractItemModel::modelReset, this, &TFieldLink::Refresh);
    // Refreshes only when the changed range covers the current row: with row 5 current, a change
    // of rows 3 to 7 refreshes but a change of rows 6 to 9 does not.
    connect(dataSet, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& tl, const QModelIndex& br) {
        const int row = FDataSet->RecNo();
        if (row >= tl.row() && row <= br.row()) Refresh();
    });
}

TDataSet* TFieldLink::DataSetOf(const QWidget* widget) {
    // Walks from the widget up through its parents, and the first item view or bound widget met
    // decides. A grid inside a bound frame therefore answers with its own model, and the result is
    // null when that object is not a TDataSet.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (const auto* view = qobject_cast<const QAbstractItemView*>(w)) return qobject_cast<TDataSet*>(view->model());
        const QVariant bound = w->property(kDataSetProperty);
        if (bound.isValid()) return qobject_cast<TDataSet*>(bound.value<QObject*>());
    }
    return nullptr;
}

void TFieldLink::Refresh() {
    if (!FWriting) {
        FLoading = true;
        Load();
        FLoading = false;
    }
    // Computed on every refresh: read-only when the list cannot be modified, has no current row,
    // lacks the field, or the subclass adds its own reason.
    SetReadOnly(!FDataSet->CanModify() || FDataSet->RecNo() < 0 || FDataSet->FindField(FField) < 0 || ExtraReadOnly());
}

bool TFieldLink::WriteString(const QString& text) {
    FWriting = true;
    const bool written = FDataSet->SetString(FField, text);
    FWriting = false;
    return written;
}

bool TFieldLink::WriteValue(const QVariant& value) {
    FWriting = true;
    const bool written = FDataSet->SetValue(FField, value);
    FWriting = false;
    return written;
}

// Line edit ---------------------------------------------------------------------------

namespace {

// The field of a list by name, or null.
const TField* FieldOf(const TDataSet* dataSet, const std::string& name) {
    // A negative index means the list has no field of that name.
    const int f = dataSet->FindField(name);
    return f < 0 ? nullptr : &dataSet->Fields()[static_cast<std::size_t>(f)];
}

}  // namespace

TLineEditLink::TLineEditLink(TDataSet* dataSet, std::string field, QLineEdit* edit)
    : TFieldLink(dataSet, std::move(field), edit), FEdit(edit) {
    connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        // textEdited comes only from the user, but the guard also covers the setText below.
        if (FLoading) return;
        // Characters the field writes as references are shown as stored.
        const TField* def = FieldOf(FDataSet, FField);
        QString error;
        // Without a field definition, the text is taken as typed and no conversion is tried.
        const QString stored = def ? TDataSet::StorableText(*def, text, &error) : text;
        if (error.isEmpty() && stored != text) {
            // Each character becomes its reference: the cursor stays behind
            // what was before it.
            QString ignored;
            // The new cursor position is the stored length of the text before the cursor: if two
            // characters before it are stored as eight, the cursor moves from 2 to 8.
            const int pos =
                static_cast<int>(TDataSet::StorableText(*def, text.left(FEdit->cursorPosition()), &ignored).size());
            FLoading = true;
            FEdit->setText(stored);
            FEdit->setCursorPosition(pos);
            FLoading = false;
        }
        // Writes the text as now shown, converted or not; if the list refuses it, Refresh puts the
        // stored text back.
        if (!WriteString(FEdit->text())) Refresh();
    });
    Refresh();
}

void TLineEditLink::Load() {
    const QString text = FDataSet->AsString(FField);
    if (FEdit->text() != text) FEdit->setText(text);
    // The column's length as the database declares it.
    const TField* def = FieldOf(FDataSet, FField);
    // A missing or non-positive length falls back to 32767, the default maximum of QLineEdit.
    FEdit->setMaxLength(def && def->Length > 0 ? def->Length : 32767);
}

void TLineEditLink::SetReadOnly(bool readOnly) { FEdit->setReadOnly(readOnly); }

// Plain text -----------------------------------------------------------------------------

TTextEditLink::TTextEditLink(TDataSet* dataSet, std::string field, QPlainTextEdit* edit, bool protectRtf)
    : TFieldLink(dataSet, std::move(field), edit), FEdit(edit), FProtectRtf(protectRtf) {
    connect(edit, &QPlainTextEdit::textChanged, this, [this] {
        // A read-only editor never writes, so RTF shown under protectRtf is not saved back as
        // plain text.
        if (FLoading || FEdit->isReadOnly()) return;
        // References are put in before the write, so the list receives the text as it will be
        // stored.
        ShowReferences();
        if (!WriteString(FEdit->toPlainText())) Refresh();
    });
    Refresh();
}

void TTextEditLink::Load() {
    const QString text = FDataSet->AsString(FField);
    if (FEdit->toPlainText() != text) FEdit->setPlainText(text);
}

void TTextEditLink::ShowReferences() {
    const TField* def = FieldOf(FDataSet, FField);
    // Only fields that take character references are converted.
    if (!def || !TDataSet::TakesCharacterReferences(*def)) return;
    FLoading = true;
    ShowCharacterReferences(*FEdit->document());
    FLoading = false;
}

void ShowCharacterReferences(QTextDocument& document) {
    QTextDocument* doc = &document;
    // Replaced in place through cursors: the user's cursor and the undo
    // history stay with the text around it.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        // Runs from the end of the block, so a replacement that makes the text longer does not
        // move characters not yet visited.
        for (int i = static_cast<int>(text.size()) - 1; i >= 0; --i) {
            int units = 1;
            char32_t cp = text[i].unicode();
            // A low surrogate after a high one is a single code point: i steps back to the high
            // half and two units are replaced.
            if (text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate()) {
                cp = QChar::surrogateToUcs4(text[i - 1], text[i]);
                --i;
                units = 2;
            }
            // Characters that Windows-1252 can hold stay as they are.
            if (UnicodeToCp1252(cp)) continue;
            QTextCursor c(doc);
            c.setPosition(block.position() + i);
            c.setPosition(block.position() + i + units, QTextCursor::KeepAnchor);
            // Writes the reference in decimal: U+2192 becomes "&#8594;".
            c.insertText(QStringLiteral("&#%1;").arg(static_cast<uint>(cp)));
        }
    }
}

bool TTextEditLink::ExtraReadOnly() const {
    // Checks the stored bytes, not the editor's text: a value beginning with '{' counts as rich
    // text.
    return FProtectRtf && FDataSet->Value(FField).toByteArray().startsWith('{');
}

void TTextEditLink::SetReadOnly(bool readOnly) { FEdit->setReadOnly(readOnly); }

// Lookup picker ----------------------------------------------------------------------------

TLookupComboLink::TLookupComboLink(TDataSet* dataSet, std::string field, QComboBox* combo, TDataSet* lookup,
                                   std::string keyField, std::string listField, bool clearWithCtrlC)
    : TFieldLink(dataSet, std::move(field), combo),
      FCombo(combo),
      FLookup(lookup),
      FKeyField(std::move(keyField)),
      FListField(std::move(listField)),
      FClearWithCtrlC(clearWithCtrlC) {
    // When the lookup list is reset, the items are filled again.
    connect(lookup, &QAbstractItemModel::modelReset, this, &TFieldLink::Refresh);
    connect(combo, &QComboBox::activated, this, [this](int index) {
        if (FLoading) return;
        const QVariant key = FCombo->itemData(index);
        // The empty first entry has invalid data, so choosing it writes NULL.
        if (!WriteValue(key.isValid() ? key : QVariant())) Refresh();
    });
    combo->installEventFilter(this);
    Refresh();
}

void TLookupComboLink::FillItems() {
    FCombo->clear();
    // Index 0 stands for no choice and carries a null value.
    FCombo->addItem(QString(), QVariant());  // no choice
    const int key = FLookup->FindField(FKeyField);
    const int list = FLookup->FindField(FListField);
    // If either lookup field is missing, only the empty entry is offered.
    if (key < 0 || list < 0) return;
    for (int r = 0; r < FLookup->RecordCount(); ++r)
        FCombo->addItem(
            TDataSet::DisplayText(FLookup->Fields()[static_cast<std::size_t>(list)], FLookup->Value(r, list)),
            FLookup->Value(r, key));
}

void TLookupComboLink::Load() {
    FillItems();
    const QVariant value = FDataSet->Value(FField);
    int index = 0;
    // A NULL value, or a key found in no entry, leaves the empty entry selected. Keys are compared
    // as integers, and the last match wins.
    if (!value.isNull())
        for (int i = 1; i < FCombo->count(); ++i)
            if (FCombo->itemData(i).toInt() == value.toInt()) index = i;
    FCombo->setCurrentIndex(index);
}

void TLookupComboLink::SetReadOnly(bool readOnly) { FCombo->setEnabled(!readOnly); }

bool TLookupComboLink::eventFilter(QObject* watched, QEvent* event) {
    if (FClearWithCtrlC && watched == FCombo && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy)) {
            // The event is consumed even when the list refuses the NULL, so Ctrl+C never copies
            // from the combo.
            if (FDataSet->SetValue(FField, QVariant())) FCombo->setCurrentIndex(0);
            return true;
        }
    }
    return TFieldLink::eventFilter(watched, event);
}

// Check box ---------------------------------------------------------------------------------

TCheckBoxLink::TCheckBoxLink(TDataSet* dataSet, std::string field, QCheckBox* box)
    : TFieldLink(dataSet, std::move(field), box), FBox(box) {
    connect(box, &QCheckBox::toggled, this, [this](bool on) {
        // Ticked writes 1 and unticked writes 0.
        if (!FLoading && !WriteValue(on ? 1 : 0)) Refresh();
    });
    Refresh();
}

// Only a stored 1 shows as ticked; any other value shows unticked.
void TCheckBoxLink::Load() { FBox->setChecked(FDataSet->AsInteger(FField, 0) == 1); }

void TCheckBoxLink::SetReadOnly(bool readOnly) { FBox->setEnabled(!readOnly); }

// Radio group --------------------------------------------------------------------------------

TRadioGroupLink::TRadioGroupLink(TDataSet* dataSet, std::string field, QButtonGroup* group, QWidget* frame)
    : TFieldLink(dataSet, std::move(field), frame), FGroup(group), FFrame(frame) {
    connect(group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // idToggled also fires for the button being unchecked, so only the checked one writes.
        if (!FLoading && checked && !WriteValue(id)) Refresh();
    });
    Refresh();
}

void TRadioGroupLink::Load() {
    const QVariant value = FDataSet->Value(FField);
    QAbstractButton* button = value.isNull() ? nullptr : FGroup->button(value.toInt());
    if (button) {
        button->setChecked(true);
        return;
    }
    // No valid value: no button checked.
    FGroup->setExclusive(false);
    for (QAbstractButton* b : FGroup->buttons()) b->setChecked(false);
    FGroup->setExclusive(true);
}

void TRadioGroupLink::SetReadOnly(bool readOnly) { FFrame->setEnabled(!readOnly); }

}  // namespace kl

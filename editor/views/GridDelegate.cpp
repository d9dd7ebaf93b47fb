/*
 * Picks an in-place editor for each grid cell from the field behind its column. Timestamp fields
 * get a calendar date-time picker. The field labelled "File" gets a line edit with a file button
 * when ChooseFile is set. Every other cell gets the standard editor, limited to the field's
 * length. setEditorData and setModelData convert between the cell's "yyyy-MM-dd hh:mm:ss" text and
 * each editor, and the delegate filters the picker's keys so that Delete can mark it cleared,
 * commit and close it. The file button and the public ChooseFileFor both end in the private
 * ChooseFileFor, which writes the path into the TDataSet and posts the row at once.
 */
#include "editor/views/GridDelegate.h"

#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include "editor/data/DataSet.h"

namespace kl {
namespace {

// Dynamic property that the Delete key sets on a date picker; setModelData reads it to store an
// empty string instead of the picker's date. It lives on the editor object, so each new editor
// starts without it.
constexpr const char* kClearedProperty = "klCleared";

// Maps a cell to the field of its column by position in the data set's field list. It returns null
// when the model is not a TDataSet or the column is out of range, and every caller then falls back
// to default behaviour.
const TField* FieldOf(const QModelIndex& index) {
    const auto* dataSet = qobject_cast<const TDataSet*>(index.model());
    if (!dataSet || index.column() < 0 || index.column() >= static_cast<int>(dataSet->Fields().size())) return nullptr;
    return &dataSet->Fields()[static_cast<std::size_t>(index.column())];
}

// Text field plus a "..." button; the button asks for a file.
class TFileEditor : public QWidget {
public:
    // Zero margins and spacing let the pair fill exactly the cell rect set in
    // updateEditorGeometry; the focus proxy sends the view's focus to the text field, so typing
    // goes there and not to the button.
    explicit TFileEditor(QWidget* parent)
        : QWidget(parent), FEdit(new QLineEdit(this)), FButton(new QToolButton(this)) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(FEdit);
        layout->addWidget(FButton);
        FButton->setText(QStringLiteral("..."));
        setFocusProxy(FEdit);
    }
    [[nodiscard]] QLineEdit* Edit() const { return FEdit; }
    [[nodiscard]] QToolButton* Button() const { return FButton; }

private:
    QLineEdit* FEdit;
    QToolButton* FButton;
};

}  // namespace

QWidget* TGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    const TField* field = FieldOf(index);
    // The timestamp check comes before the "File" check, so a timestamp field labelled "File"
    // still gets the picker.
    if (field && field->Kind == TFbFieldKind::fkTimestamp) {
        auto* edit = new QDateTimeEdit(parent);
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        // Delete clears the date (a picker has no empty value of its own).
        edit->installEventFilter(const_cast<TGridDelegate*>(this));
        return edit;
    }
    // Without ChooseFile the "File" column falls through to the plain line edit.
    if (field && field->Label() == "File" && ChooseFile) {
        auto* editor = new TFileEditor(parent);
        // A persistent index follows the cell if rows are inserted or removed while the file
        // dialog runs the event loop.
        const QPersistentModelIndex target(index);
        connect(editor->Button(), &QToolButton::clicked, editor, [this, target, editor] {
            const QString path = ChooseFile();
            // A cancelled dialog leaves both the editor and the cell untouched.
            if (path.isEmpty()) return;
            editor->Edit()->setText(path);
            // The path is written to the model and posted right away, and the editor closes only
            // when both steps succeed; on failure the path stays in the text field.
            if (ChooseFileFor(target, path))
                emit const_cast<TGridDelegate*>(this)->closeEditor(editor, QAbstractItemDelegate::NoHint);
        });
        return editor;
    }
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // A line editor is capped at the field's Length; a Length of 0 or less leaves it unlimited.
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && field && field->Length > 0)
        line->setMaxLength(field->Length);
    return editor;
}

bool TGridDelegate::eventFilter(QObject* watched, QEvent* event) {
    // Only pickers get this filter, but the type test still sends other objects and other events
    // to the base handler, which does the usual Tab, Enter and Escape handling.
    if (auto* picker = qobject_cast<QDateTimeEdit*>(watched); picker && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            // The property must be set before commitData, because commitData leads to
            // setModelData, which reads it.
            picker->setProperty(kClearedProperty, true);
            emit commitData(picker);
            emit closeEditor(picker, QAbstractItemDelegate::NoHint);
            // Consuming Delete keeps the picker from acting on the key itself.
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

void TGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* edit = qobject_cast<QDateTimeEdit*>(editor)) {
        const QString text = index.data(Qt::EditRole).toString();
        // Text not in exactly this format, including an empty cell, parses as an invalid date.
        QDateTime value = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        // An empty date starts the picker at today.
        if (!value.isValid()) value = QDateTime(QDate::currentDate(), QTime(0, 0));
        edit->setDateTime(value);
        return;
    }
    // TFileEditor has no Q_OBJECT macro, so dynamic_cast, not qobject_cast, recognises it.
    if (auto* file = dynamic_cast<TFileEditor*>(editor)) {
        file->Edit()->setText(index.data(Qt::EditRole).toString());
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void TGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    if (auto* edit = qobject_cast<QDateTimeEdit*>(editor)) {
        // A cleared picker stores an empty string; otherwise the date goes back in the same format
        // setEditorData parses.
        if (edit->property(kClearedProperty).toBool()) {
            model->setData(index, QString(), Qt::EditRole);
            return;
        }
        model->setData(index, edit->dateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), Qt::EditRole);
        return;
    }
    if (auto* file = dynamic_cast<TFileEditor*>(editor)) {
        model->setData(index, file->Edit()->text(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

void TGridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                         const QModelIndex&) const {
    // The editor takes the cell's size.
    editor->setGeometry(option.rect);
}

// Checks the field and label again because the public overload can be called without an editor; a
// refused setData skips the Post, and the result is true only when the post succeeds too.
bool TGridDelegate::ChooseFileFor(const QModelIndex& index, const QString& path) const {
    const TField* field = FieldOf(index);
    auto* dataSet = qobject_cast<TDataSet*>(const_cast<QAbstractItemModel*>(index.model()));
    if (!field || !dataSet || field->Label() != "File" || path.isEmpty()) return false;
    if (!dataSet->setData(index, path, Qt::EditRole)) return false;
    return dataSet->Post();
}

// Lets the file button's action run without an open editor; the empty path of a cancelled dialog
// makes the private overload return false.
bool TGridDelegate::ChooseFileFor(const QModelIndex& index) const {
    const TField* field = FieldOf(index);
    if (!field || field->Label() != "File" || !ChooseFile) return false;
    return ChooseFileFor(index, ChooseFile());
}

}  // namespace kl

// Data-bound controls: each link keeps one widget showing one field of the
// current row of a TDataSet and writes what the user types into the list's
// edit buffer (the list enters edit state by itself; the row is posted when
// the user moves to another row, posts, builds or closes the window).
#pragma once

#include <QObject>
#include <QPointer>
#include <string>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QTextDocument;
class QWidget;

namespace kl {

class TDataSet;

class TFieldLink : public QObject {
    Q_OBJECT
public:
    // The link is a child of `widget` and lives as long as it does.
    TFieldLink(TDataSet* dataSet, std::string field, QWidget* widget);

    // The list a control is bound to (grids: their model), or null.
    [[nodiscard]] static TDataSet* DataSetOf(const QWidget* widget);

    [[nodiscard]] TDataSet* DataSet() const { return FDataSet; }
    [[nodiscard]] const std::string& Field() const { return FField; }
    // Shows the current value and the read-only state again. While the
    // link itself writes what the user typed, only the read-only state: the
    // control already shows the value, and loading it again would move the
    // cursor and drop the selection and the undo history.
    void Refresh();

protected:
    // Writes the control's value into the list (entering edit state when
    // needed); false when the list refused it.
    bool WriteString(const QString& text);
    bool WriteValue(const QVariant& value);
    virtual void Load() = 0;  // field -> widget
    virtual void SetReadOnly(bool readOnly) = 0;
    [[nodiscard]] virtual bool ExtraReadOnly() const { return false; }
    bool FLoading = false;
    bool FWriting = false;
    TDataSet* FDataSet;
    std::string FField;
};

// One-line text field.
class TLineEditLink final : public TFieldLink {
public:
    TLineEditLink(TDataSet* dataSet, std::string field, QLineEdit* edit);

protected:
    void Load() override;
    void SetReadOnly(bool readOnly) override;

private:
    QLineEdit* FEdit;
};

// Writes each character of `document` that Windows-1252 lacks as the
// numeric character reference text fields holding HTML store it as
// ("&#8594;"), in place: cursor and undo history stay with the text.
void ShowCharacterReferences(QTextDocument& document);

// Multi-line plain text. With `protectRtf` a value that is rich text (it
// begins with "{") is shown read-only, so it is never saved back as plain text.
class TTextEditLink final : public TFieldLink {
public:
    TTextEditLink(TDataSet* dataSet, std::string field, QPlainTextEdit* edit, bool protectRtf = false);

protected:
    void Load() override;
    void SetReadOnly(bool readOnly) override;
    [[nodiscard]] bool ExtraReadOnly() const override;

private:
    // Writes characters Windows-1252 lacks as the references they are stored as.
    void ShowReferences();
    QPlainTextEdit* FEdit;
    bool FProtectRtf;
};

// Picker of a key from a lookup list (shows `listField`, stores `keyField`).
// Ctrl+C clears the choice when `clearWithCtrlC`.
class TLookupComboLink final : public TFieldLink {
public:
    TLookupComboLink(TDataSet* dataSet, std::string field, QComboBox* combo, TDataSet* lookup, std::string keyField,
                     std::string listField, bool clearWithCtrlC = false);

protected:
    void Load() override;
    void SetReadOnly(bool readOnly) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillItems();
    QComboBox* FCombo;
    TDataSet* FLookup;
    std::string FKeyField;
    std::string FListField;
    bool FClearWithCtrlC;
};

// Check box storing 1 when ticked and 0 when not.
class TCheckBoxLink final : public TFieldLink {
public:
    TCheckBoxLink(TDataSet* dataSet, std::string field, QCheckBox* box);

protected:
    void Load() override;
    void SetReadOnly(bool readOnly) override;

private:
    QCheckBox* FBox;
};

// Radio group storing the checked button's id.
class TRadioGroupLink final : public TFieldLink {
public:
    TRadioGroupLink(TDataSet* dataSet, std::string field, QButtonGroup* group, QWidget* frame);

protected:
    void Load() override;
    void SetReadOnly(bool readOnly) override;

private:
    QButtonGroup* FGroup;
    QWidget* FFrame;
};

}  // namespace kl

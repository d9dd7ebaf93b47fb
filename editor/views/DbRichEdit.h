// TKWJclDbRichEdit: the item text editor. The style bar above a rich-text
// area bound to a text field of a list (DATA_TEXT of the items).
//
// What it stores: a text beginning with "{" is RTF and is loaded and saved
// through the item text codec; an empty or NULL text opens as empty rich text
// and is saved as RTF once the user types; any other text is plain (the
// builder puts it into the page as it is, HTML included) and opens and saves
// as plain text until the user makes it rich text on purpose. RTF holding
// what the editor cannot show (pictures, tables...) opens read-only under a
// bar that names it, with the offer to edit it as simplified text.
//
// When it writes: the text goes into the list and is posted when the editor
// loses the focus, and written into the list whenever the list posts the row
// (before another row becomes current, a filter or a project change, a build
// and closing the window), and only when the user changed the text: opening,
// menus, edit state and moving between items write nothing, and a change
// taken back with undo counts as none. Loading happens only when another row
// (or another stored value) comes, never on edit state, so the cursor,
// selection and undo history survive posts. Each item has an undo history
// of its own: the last few items left without an unwritten change keep
// theirs (with the cursor) while their stored text stays as it was.
#pragma once

#include <QByteArray>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "editor/richtext/RichTextCodec.h"

class QLabel;
class QPushButton;
class QTextDocument;

namespace kl {

class TDataSet;
class TKWJclRichPopUpMenu;
class TKWUniRichButtonBar;
class TRichTextEdit;
class TRichTextLink;

enum class TItemTextMode {
    tmRich,    // RTF (or empty): formatting on
    tmPlain,   // plain text: stored as it is, no formatting
    tmLocked,  // RTF the editor cannot hold: read-only
};

class TKWJclDbRichEdit : public QWidget {
    Q_OBJECT
public:
    // Bound to `field` of `dataSet`, which must outlive the editor.
    TKWJclDbRichEdit(TDataSet* dataSet, std::string field, QWidget* parent = nullptr);
    ~TKWJclDbRichEdit() override;

    // The styles file's folder and name (the program folder and "Styles.ini").
    void SetStylesFile(const QString& folder, const QString& name);

    // The user's one message path (empty: silent, No).
    std::function<void(const QString&)> ShowError;
    std::function<bool(const QString&)> AskYesNo;
    // A line for the status bar (a paste that left something out).
    std::function<void(const QString&)> ShowStatus;

    // Writes a change of the user into the list's edit buffer (entering edit
    // state); true when there was none or it was written. On failure the
    // user was told and the text stays in the editor.
    bool WriteChange();
    // True when the window may close: no change is held that could not be
    // written, or the user agreed to drop it.
    bool QueryClose();

    [[nodiscard]] TItemTextMode Mode() const { return FMode; }
    // The user changed the text since it was loaded or last written.
    [[nodiscard]] bool HasChange() const;
    [[nodiscard]] TRichTextEdit* Editor() const { return FEdit; }
    [[nodiscard]] TKWUniRichButtonBar* StyleBar() const { return FBar; }
    [[nodiscard]] TKWJclRichPopUpMenu* PopupMenu() const { return FMenu; }
    // The bar over the text (read-only RTF, plain text, dropped formatting)
    // and its button ("Edit as simplified text", "Make rich text").
    [[nodiscard]] QWidget* InfoBar() const { return FInfo; }
    [[nodiscard]] QLabel* InfoText() const { return FInfoText; }
    [[nodiscard]] QPushButton* InfoButton() const { return FInfoButton; }

    // Stops following the list and writing (the window is going away; what
    // was to be written was written when it closed).
    void Detach();

    // "Edit as simplified text": after the user agreed to lose what is
    // listed, the locked text becomes editable (nothing is written yet).
    void EditAsSimplifiedText();
    // "Make rich text": plain text becomes rich text (saved as RTF from now on).
    void MakeRichText();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TRichTextLink;
    // The list's value for the current row into the editor.
    void LoadValue(const QVariant& key, const QVariant& value);
    // Whether the current row and its stored text are the ones shown.
    [[nodiscard]] bool Shows(const QVariant& key, const QVariant& value) const;
    void SetListReadOnly(bool readOnly);
    void UpdateState();
    void TextChanged();
    // Writes a change and posts the row (the editor lost the focus).
    void WriteAndPost();

    // An item's document with its undo history, kept for coming back to it.
    struct TKeptText {
        QVariant Key;
        QByteArray Bytes;  // the stored text it shows
        bool Null = true;
        TItemTextMode Mode = TItemTextMode::tmRich;
        bool DropsFormatting = false;
        bool DropNoteShown = false;
        int Anchor = 0;  // the selection
        int Position = 0;
        QTextDocument* Document = nullptr;  // owned by the editor
    };
    // A new empty document of the editor's, set up like the one shown.
    [[nodiscard]] QTextDocument* NewDocument();
    // Shows `document` (owned by the editor); the one shown before is
    // deleted unless `keepOld`.
    void UseDocument(QTextDocument* document, bool keepOld);
    // Keeps the document shown (when it has a history and nothing unwritten)
    // and shows a new empty one.
    void KeepShown();
    // Shows the kept document of `key` when it shows `value`; false when
    // there is none (a stale one is dropped).
    bool ShowKept(const QVariant& key, const QVariant& value);

    TDataSet* FDataSet;
    TKWUniRichButtonBar* FBar;
    QWidget* FInfo;
    QLabel* FInfoText;
    QPushButton* FInfoButton;
    TRichTextEdit* FEdit;
    TKWJclRichPopUpMenu* FMenu;
    TRichTextLink* FLink = nullptr;

    TItemTextMode FMode = TItemTextMode::tmRich;
    TRichLoadResult FLoadResult;
    QVariant FKey;            // the row shown (its key), null before the first load
    QByteArray FLoadedBytes;  // the stored text shown (as loaded or last written)
    bool FLoadedNull = true;  // ... which was NULL
    bool FLoaded = false;     // something was loaded
    bool FListReadOnly = true;
    bool FSimplified = false;   // the user chose to edit a locked text as simplified text
    bool FModeChanged = false;  // made rich text: written even without a text change
    bool FDropNoteShown = false;
    bool FUnwritten = false;  // the last write failed; the change is only here
    bool FLoading = false;
    bool FWritingChange = false;
    std::vector<TKeptText> FKept;  // oldest first
};

}  // namespace kl

// Named styles for a rich-text editor: the style combo (pick a name to
// apply its style, Enter to save the selection's look under the typed name,
// Backspace or "." on a saved name to delete it) and the style bar that
// holds it with the B, I, U, bullet and S buttons. The styles live in an INI
// file next to the program ("Styles.ini"). Both work on any QTextEdit.
#pragma once

#include <QComboBox>
#include <QPointer>
#include <QTextEdit>
#include <QWidget>
#include <functional>

class QToolButton;

namespace kl {

class TIniFile;

// One named style as the styles file holds it (missing or bad values read
// as these defaults).
struct TNamedStyle {
    QString FontFace = QStringLiteral("Arial");
    int FontSize = 10;  // points
    int Color = 0;      // red in the low byte, then green, then blue
    bool Bold = false, Italic = false, Underline = false, Strikeout = false;
    bool AlignLeft = false, AlignCenter = false, AlignRight = false;
    bool Bullet = false;
};
// Reads `name`'s section; absent keys and bad values give the defaults.
[[nodiscard]] TNamedStyle ReadNamedStyle(const TIniFile& ini, const QString& name);
// Why `name` cannot name a style (empty when it can). `name` is trimmed.
[[nodiscard]] QString StyleNameError(const QString& name);

// Makes the paragraphs of the cursor's selection a bullet list, or plain
// paragraphs again (one edit; wrap it in an edit block for one undo step).
void SetBulletParagraphs(QTextCursor& cursor, bool bullet);
// The look of the selection's first character (no selection: the cursor's).
[[nodiscard]] QTextCharFormat SelectionCharFormat(const QTextCursor& cursor);
// Whether the cursor's paragraph is in a bullet list.
[[nodiscard]] bool InBulletList(const QTextCursor& cursor);

class TKWUniStyleCombo : public QComboBox {
    Q_OBJECT
public:
    explicit TKWUniStyleCombo(QWidget* parent = nullptr);

    // The folder the styles file lives in; the program's folder by default.
    void SetProgramFolder(const QString& folder) { FProgramFolder = folder; }
    [[nodiscard]] const QString& Filename() const { return FFilename; }
    // Name of the styles file in the program folder. A new name shows
    // "Standard" and the file's list of styles.
    void SetFilename(const QString& name);
    [[nodiscard]] QString FilePath() const;
    [[nodiscard]] QTextEdit* RichEdit() const { return FRichEdit; }
    void SetRichEdit(QTextEdit* edit);

    // The editor's list into edit state before a change (may be empty).
    std::function<void(QWidget*)> EnsureEditing;
    // A Yes/No question (true for Yes) and an error message; empty: No / silent.
    std::function<bool(const QString&)> AskYesNo;
    std::function<void(const QString&)> ShowError;

    // Applies the named style to the editor's selection as one undo step.
    void ApplyStyle(const QString& name);
    // Saves the selection's look under the combo's text; false (after a
    // message) for a refused name or a file that cannot be written.
    bool SaveStyle();
    // Deletes the saved style `name` from list and file; false when it is
    // not a saved style, is "Standard", or the file cannot be written.
    bool DeleteStyle(const QString& name);
    // Selects "Standard" and applies it (the S button).
    void SelectStandard();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Reload();
    [[nodiscard]] bool Editable() const;
    QString FProgramFolder;
    QString FFilename;
    QPointer<QTextEdit> FRichEdit;
};

class TKWUniRichButtonBar : public QWidget {
    Q_OBJECT
public:
    explicit TKWUniRichButtonBar(QWidget* parent = nullptr);

    [[nodiscard]] TKWUniStyleCombo* StyleCombo() const { return FCombo; }
    void SetRichEdit(QTextEdit* edit) { FCombo->SetRichEdit(edit); }
    void SetStylesFile(const QString& name) { FCombo->SetFilename(name); }
    // Left offset of the combo in pixels.
    void SetIndent(int pixels);
    // The buttons: 0 bold, 1 italic, 2 underline, 3 bullet, 4 Standard style.
    [[nodiscard]] QToolButton* Button(int index) const { return FButtons[index]; }

private:
    void Toggle(int index);
    TKWUniStyleCombo* FCombo;
    QToolButton* FButtons[5] = {};
};

}  // namespace kl

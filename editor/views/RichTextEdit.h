// TRichTextEdit: the text area of the item editor. A QTextEdit that takes
// Ctrl+B, Ctrl+I and Ctrl+U, redoes with Ctrl+Shift+Z as well as Ctrl+Y,
// and pastes RTF (through the item text loader), HTML and plain text, leaving
// out pictures and tables, which item text cannot hold. In plain-text mode it
// takes no formatting and pastes plain text only.
#pragma once

#include <QTextEdit>
#include <functional>

class QTextDocument;

namespace kl {

// What StripUnpasteable took out of a document.
struct TPasteCleanup {
    int Pictures = 0;
    int Tables = 0;
    // "2 pictures and a table"; empty when nothing was taken out.
    [[nodiscard]] QString Summary() const;
};

// Takes pictures out of `document` and turns its tables into paragraphs
// (one per row, the cells separated by tabs).
TPasteCleanup StripUnpasteable(QTextDocument& document);

class TRichTextEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit TRichTextEdit(QWidget* parent = nullptr);

    // Plain-text mode: no formatting, pastes plain text.
    void SetPlainMode(bool plain);
    [[nodiscard]] bool PlainMode() const { return FPlain; }

    // Told when a paste left something out (the status line shows it).
    std::function<void(const QString&)> OnPasteNote;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // Toggles bold, italic or underline of the selection (or of what is
    // typed next) as one undo step.
    void ToggleFormat(Qt::Key key);
    bool FPlain = false;
};

}  // namespace kl

/*
 * Binds a rich text editor to one text field of a dataset. TRichTextLink calls LoadValue when the
 * row or stored value changes. LoadValue picks a mode from the stored bytes: text starting with
 * '{' is RTF, either rich or locked depending on LoadRtf; empty is rich; anything else is plain.
 * Edits put the dataset into edit state. WriteChange stores the text as RTF or plain text before
 * the dataset posts and when focus leaves the editor. Documents of recently left items, with their
 * undo history, are kept in FKept and swapped back in when their row returns unchanged.
 */
#include "editor/views/DbRichEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>

#include "common/Cp1252.h"
#include "editor/data/DataSet.h"
#include "editor/views/FieldBinding.h"
#include "editor/views/RichPopupMenu.h"
#include "editor/views/RichTextEdit.h"
#include "editor/views/StyleBar.h"

namespace kl {
namespace {

// Undo histories kept for items left: how many, and up to which size of
// text (a history holds the text it took back, so memory stays bounded).
constexpr std::size_t kKeptTexts = 4;
// Documents with more characters than this are not kept.
constexpr int kKeptCharacters = 200000;

// Decodes the stored bytes as Windows-1252, so plain editor text can be compared with what was
// loaded.
QString Cp1252Text(const QByteArray& bytes) {
    return QString::fromStdU16String(
        Cp1252ToUtf16(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
}

}  // namespace

// The binding: tells the editor when the current row or its stored text
// changed, and writes what the editor hands it.
class TRichTextLink final : public TFieldLink {
public:
    TRichTextLink(TDataSet* dataSet, std::string field, TKWJclDbRichEdit* editor)
        : TFieldLink(dataSet, std::move(field), editor), FEditor(editor) {
        Refresh();
    }
    bool Write(const QVariant& value) { return WriteValue(value); }
    bool WriteText(const QString& text) { return WriteString(text); }

protected:
    void Load() override {
        // The key is null when there is no current row, and a null key is never kept.
        const QVariant key = FDataSet->RecNo() < 0 ? QVariant() : FDataSet->Value(FDataSet->KeyField());
        const QVariant value = FDataSet->Value(FField);
        // A list that left edit state without our write was cancelled: the
        // stored text comes back.
        const bool cancelled = !FDataSet->Editing() && FEditor->HasChange() && !FEditor->FUnwritten;
        // If the same key and stored value are already shown, nothing is reloaded, so the cursor
        // and undo history stay.
        if (!cancelled && FEditor->Shows(key, value)) return;
        FEditor->LoadValue(key, value);
    }
    void SetReadOnly(bool readOnly) override { FEditor->SetListReadOnly(readOnly); }

private:
    TKWJclDbRichEdit* FEditor;
};

TKWJclDbRichEdit::TKWJclDbRichEdit(TDataSet* dataSet, std::string field, QWidget* parent)
    : QWidget(parent),
      FDataSet(dataSet),
      FBar(new TKWUniRichButtonBar),
      FInfo(new QWidget),
      FInfoText(new QLabel),
      FInfoButton(new QPushButton),
      FEdit(new TRichTextEdit),
      FMenu(nullptr) {
    setObjectName(QStringLiteral("ItemTextEditor"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    layout->addWidget(FBar);

    FInfo->setObjectName(QStringLiteral("ItemTextBar"));
    FInfo->setAutoFillBackground(true);
    FInfo->setBackgroundRole(QPalette::ToolTipBase);
    FInfoText->setForegroundRole(QPalette::ToolTipText);
    FInfoText->setWordWrap(true);
    FInfoButton->setObjectName(QStringLiteral("ItemTextBarButton"));
    auto* infoLayout = new QHBoxLayout(FInfo);
    infoLayout->setContentsMargins(6, 3, 6, 3);
    infoLayout->addWidget(FInfoText, 1);
    infoLayout->addWidget(FInfoButton);
    FInfo->hide();
    layout->addWidget(FInfo);

    FEdit->setObjectName(QStringLiteral("ItemText"));
    FEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FEdit->setToolTip(
        tr("Web Item text: Ctrl+B, Ctrl+I and Ctrl+U format, the context menu (also Shift+F10) and "
           "the style bar offer more"));
    layout->addWidget(FEdit, 1);
    FBar->SetRichEdit(FEdit);
    setTabOrder(FBar->StyleCombo(), FEdit);
    TKWUniStyleCombo* combo = FBar->StyleCombo();
    // Unset handlers answer no and show nothing.
    combo->AskYesNo = [this](const QString& text) { return AskYesNo && AskYesNo(text); };
    combo->ShowError = [this](const QString& text) {
        if (ShowError) ShowError(text);
    };

    FMenu = new TKWJclRichPopUpMenu(this);
    FMenu->Attach(FEdit);

    FEdit->OnPasteNote = [this](const QString& text) {
        if (ShowStatus) ShowStatus(text);
    };
    FEdit->installEventFilter(this);
    // Documents are the editor's own, so one can be kept while another shows.
    UseDocument(NewDocument(), false);
    connect(FInfoButton, &QPushButton::clicked, this, [this] {
        if (FMode == TItemTextMode::tmPlain)
            MakeRichText();
        else
            EditAsSimplifiedText();
    });
    // The editor's text is written into the row before the dataset posts it.
    connect(dataSet, &TDataSet::AboutToPost, this, [this] { WriteChange(); });

    FLink = new TRichTextLink(dataSet, std::move(field), this);
}

TKWJclDbRichEdit::~TKWJclDbRichEdit() { Detach(); }

void TKWJclDbRichEdit::Detach() {
    // Nothing may call back into an editor (or window) on its way out: not
    // the list, not the document, not a focus change.
    FEdit->removeEventFilter(this);
    disconnect(FDataSet, nullptr, this, nullptr);
    if (FLink) disconnect(FDataSet, nullptr, FLink, nullptr);
    disconnect(FEdit->document(), nullptr, this, nullptr);
}

void TKWJclDbRichEdit::SetStylesFile(const QString& folder, const QString& name) {
    FBar->StyleCombo()->SetProgramFolder(folder);
    FBar->SetStylesFile(name);
}

// Loading -------------------------------------------------------------------------------

bool TKWJclDbRichEdit::Shows(const QVariant& key, const QVariant& value) const {
    // FLoadedNull separates a null value from an empty one, since both give an empty byte array.
    return FLoaded && key == FKey && value.isNull() == FLoadedNull && value.toByteArray() == FLoadedBytes;
}

// Copies the shown document's display settings, so a swapped-in document looks the same.
QTextDocument* TKWJclDbRichEdit::NewDocument() {
    const QTextDocument* shown = FEdit->document();
    auto* document = new QTextDocument(this);
    document->setDefaultFont(shown->defaultFont());
    document->setDefaultTextOption(shown->defaultTextOption());
    document->setDocumentMargin(shown->documentMargin());
    document->setIndentWidth(shown->indentWidth());
    document->setDefaultStyleSheet(shown->defaultStyleSheet());
    return document;
}

void TKWJclDbRichEdit::UseDocument(QTextDocument* document, bool keepOld) {
    QTextDocument* old = FEdit->document();
    disconnect(old, nullptr, this, nullptr);
    // Only documents parented to this widget are deleted here, and only when the caller does not
    // keep the old one for FKept.
    const bool ours = old->parent() == this;
    const bool loading = FLoading;
    // FLoading is raised during the swap and then restored to its previous value, so a load in
    // progress stays marked.
    FLoading = true;
    FEdit->setDocument(document);  // deletes the first document, which the text area made
    FLoading = loading;
    if (ours && !keepOld) delete old;
    connect(document, &QTextDocument::contentsChanged, this, &TKWJclDbRichEdit::TextChanged);
}

void TKWJclDbRichEdit::KeepShown() {
    QTextDocument* doc = FEdit->document();
    // Keeps only a loaded, keyed, unlocked document that is fully written and unchanged, has some
    // undo or redo history, and holds at most kKeptCharacters characters. Any other document stays
    // shown and is reused by the next load.
    if (!FLoaded || FKey.isNull() || FMode == TItemTextMode::tmLocked || FUnwritten || HasChange() ||
        (!doc->isUndoAvailable() && !doc->isRedoAvailable()) || doc->characterCount() > kKeptCharacters)
        return;
    const QTextCursor cursor = FEdit->textCursor();
    FKept.push_back({FKey, FLoadedBytes, FLoadedNull, FMode, FLoadResult.DropsFormatting, FDropNoteShown,
                     cursor.anchor(), cursor.position(), doc});
    // Beyond kKeptTexts entries the oldest is dropped and its document deleted.
    if (FKept.size() > kKeptTexts) {
        delete FKept.front().Document;
        FKept.erase(FKept.begin());
    }
    // A fresh document replaces the kept one, so the coming load does not overwrite its history.
    UseDocument(NewDocument(), true);
}

bool TKWJclDbRichEdit::ShowKept(const QVariant& key, const QVariant& value) {
    // A match is removed from the list whether it is reused or not.
    const auto kept = std::find_if(FKept.begin(), FKept.end(), [&key](const TKeptText& k) { return k.Key == key; });
    if (kept == FKept.end()) return false;
    const TKeptText k = *kept;
    FKept.erase(kept);
    // Changed in the database meanwhile: that history is of another text.
    if (k.Null != value.isNull() || k.Bytes != value.toByteArray()) {
        delete k.Document;
        return false;
    }
    UseDocument(k.Document, false);
    FLoadResult = TRichLoadResult();
    FLoadResult.DropsFormatting = k.DropsFormatting;
    FSimplified = FModeChanged = FUnwritten = false;
    FDropNoteShown = k.DropNoteShown;
    FMode = k.Mode;
    FEdit->SetPlainMode(FMode == TItemTextMode::tmPlain);
    QTextCursor cursor(k.Document);
    // Cursor positions are clamped to characterCount() - 1, the last valid position. For a
    // document of 10 characters plus the final block separator, that is 10.
    cursor.setPosition(std::min(k.Anchor, k.Document->characterCount() - 1));
    cursor.setPosition(std::min(k.Position, k.Document->characterCount() - 1), QTextCursor::KeepAnchor);
    FEdit->setTextCursor(cursor);
    FKey = key;
    FLoadedBytes = k.Bytes;
    FLoadedNull = k.Null;
    FLoaded = true;
    UpdateState();
    return true;
}

void TKWJclDbRichEdit::LoadValue(const QVariant& key, const QVariant& value) {
    // Only a first load or a different item goes through the kept histories; the same key reloads
    // in place.
    if (!FLoaded || key != FKey) {
        KeepShown();
        if (ShowKept(key, value)) return;
    }
    FLoading = true;
    QTextDocument* doc = FEdit->document();
    // Each item starts with a history of its own.
    doc->setUndoRedoEnabled(false);
    const QByteArray bytes = value.toByteArray();
    FLoadResult = TRichLoadResult();
    FSimplified = FModeChanged = FDropNoteShown = FUnwritten = false;
    if (bytes.startsWith('{')) {
        FEdit->SetPlainMode(false);
        FEdit->clear();
        FEdit->setCurrentCharFormat(QTextCharFormat());
        FLoadResult = LoadRtf(bytes, *doc);
        // A text LoadRtf cannot edit is shown read-only as locked.
        FMode = FLoadResult.Editable() ? TItemTextMode::tmRich : TItemTextMode::tmLocked;
    } else if (bytes.isEmpty()) {
        FEdit->SetPlainMode(false);
        FEdit->clear();
        FEdit->setCurrentCharFormat(QTextCharFormat());
        FMode = TItemTextMode::tmRich;
    } else {
        FEdit->SetPlainMode(true);
        // FLink is still null while the link's constructor runs, so an empty field name is passed
        // then.
        FEdit->setPlainText(FDataSet->AsString(FLink ? FLink->Field() : std::string()));
        FMode = TItemTextMode::tmPlain;
    }
    doc->setUndoRedoEnabled(true);
    // An unmodified document marks the loaded state that HasChange compares against.
    doc->setModified(false);
    FEdit->moveCursor(QTextCursor::Start);
    FKey = key;
    FLoadedBytes = bytes;
    FLoadedNull = value.isNull();
    FLoaded = true;
    FLoading = false;
    UpdateState();
}

// State ---------------------------------------------------------------------------------

bool TKWJclDbRichEdit::HasChange() const {
    // A locked text not yet accepted as simplified never has a change.
    if (!FLoaded || (FMode == TItemTextMode::tmLocked && !FSimplified)) return false;
    return FModeChanged || FEdit->document()->isModified();
}

void TKWJclDbRichEdit::SetListReadOnly(bool readOnly) {
    FListReadOnly = readOnly;
    UpdateState();
}

void TKWJclDbRichEdit::UpdateState() {
    const bool locked = FMode == TItemTextMode::tmLocked && !FSimplified;
    const bool readOnly = FListReadOnly || locked;
    FEdit->setReadOnly(readOnly);
    // The style bar works only on writable rich or simplified text.
    FBar->setEnabled(!readOnly && FMode != TItemTextMode::tmPlain);

    QString text, button;
    if (locked) {
        text = tr("This text holds %1. It is shown read-only and stays as stored.").arg(FLoadResult.Summary());
        button = tr("Edit as simplified text");
    } else if (FMode == TItemTextMode::tmLocked) {
        const QString what = FLoadResult.Unsupported.isEmpty() ? tr("what the reader could not read")
                                                               : FLoadResult.Unsupported.join(tr(" and "));
        text = tr("Simplified text: %1 will be removed when you change this text.").arg(what);
    } else if (FMode == TItemTextMode::tmPlain) {
        text = tr("Plain text: stored and put on the page as it is (HTML in it works as HTML).");
        button = tr("Make rich text");
    } else if (FDropNoteShown) {
        text =
            tr("Formatting this editor does not keep (paragraph spacing, tab stops, style sheets and the like) "
               "is dropped when this text is saved.");
    }
    FInfoText->setText(text);
    FInfoButton->setText(button);
    FInfoButton->setVisible(!button.isEmpty());
    // Mode buttons are disabled while the list is read-only.
    FInfoButton->setEnabled(!FListReadOnly);
    FInfo->setVisible(!text.isEmpty());
}

void TKWJclDbRichEdit::TextChanged() {
    // Ignores changes caused by a load, by our own write, or by a read-only editor.
    if (FLoading || FWritingChange || FEdit->isReadOnly()) return;
    if (FMode == TItemTextMode::tmPlain) {
        // Plain text goes into the page as HTML: what Windows-1252 lacks is
        // shown as the reference it is stored as.
        FLoading = true;
        ShowCharacterReferences(*FEdit->document());
        FLoading = false;
    }
    // Edit state shows the row as changed; it writes nothing by itself.
    if (!FDataSet->Editing() && FDataSet->CanModify() && FDataSet->RecNo() >= 0) FDataSet->Edit();
    // The note about dropped formatting appears on the first change only.
    if (FLoadResult.DropsFormatting && !FDropNoteShown) {
        FDropNoteShown = true;
        UpdateState();
    }
}

void TKWJclDbRichEdit::EditAsSimplifiedText() {
    // Only a locked text, once, and only while the list is writable.
    if (FMode != TItemTextMode::tmLocked || FSimplified || FListReadOnly) return;
    QStringList what = FLoadResult.Unsupported;
    if (FLoadResult.ReaderError) what << tr("whatever the reader could not read (the text may be incomplete)");
    // Without AskYesNo the answer is no. A yes only unlocks the editor; the stored text stays
    // until the text is changed.
    if (!AskYesNo || !AskYesNo(tr("Editing this text as simplified text removes:\n- %1\n\n"
                                  "The stored text changes only when you change the text. "
                                  "Edit it as simplified text?")
                                   .arg(what.join(QStringLiteral("\n- ")))))
        return;
    FSimplified = true;
    UpdateState();
}

void TKWJclDbRichEdit::MakeRichText() {
    if (FMode != TItemTextMode::tmPlain || FListReadOnly) return;
    if (!AskYesNo || !AskYesNo(tr("Make this plain text rich text? It can then be formatted and is saved as RTF; "
                                  "HTML in it then shows on the page as text instead of working as HTML.")))
        return;
    FMode = TItemTextMode::tmRich;
    FEdit->SetPlainMode(false);
    // FModeChanged makes HasChange true without any edit, so the next write stores the plain text
    // as RTF.
    FModeChanged = true;
    if (!FDataSet->Editing() && FDataSet->CanModify() && FDataSet->RecNo() >= 0) FDataSet->Edit();
    UpdateState();
}

// Writing -------------------------------------------------------------------------------

bool TKWJclDbRichEdit::WriteChange() {
    // Writing nothing counts as success; the flags prevent re-entry during a load or our own
    // write.
    if (FWritingChange || FLoading || !HasChange()) return true;
    QTextDocument* doc = FEdit->document();
    const bool plain = FMode == TItemTextMode::tmPlain;
    const QString text = plain ? FEdit->toPlainText() : QString();
    QByteArray rtf;
    // Taken back to what was loaded: nothing to write.
    const auto unchanged = [&] {
        doc->setModified(false);
        FModeChanged = false;
        FUnwritten = false;
        return true;
    };
    if (plain) {
        // Plain text equal to the stored bytes decoded as Windows-1252 needs no write.
        if (!FModeChanged && text == Cp1252Text(FLoadedBytes)) return unchanged();
    } else {
        // An empty document over an empty stored value is not saved as an RTF of nothing.
        if (!FModeChanged && doc->isEmpty() && FLoadedBytes.isEmpty()) return unchanged();
        rtf = SaveRtf(*doc);
        if (rtf == FLoadedBytes) return unchanged();
    }
    // FWritingChange keeps TextChanged and nested WriteChange calls quiet while the dataset is
    // edited and written.
    FWritingChange = true;
    bool written = FDataSet->Editing() || FDataSet->Edit();
    if (written) written = plain ? FLink->WriteText(text) : FLink->Write(QVariant(rtf));
    FWritingChange = false;
    if (!written) {
        // FUnwritten keeps the change: Load does not treat it as cancelled, KeepShown does not
        // keep it, and QueryClose asks before dropping it.
        FUnwritten = true;
        if (ShowError)
            ShowError(
                tr("The item text could not be written to the database; it stays in the editor. "
                   "Try again when the database is open."));
        return false;
    }
    // The stored value is read back from the row, so later comparisons use what the dataset holds.
    FLoadedBytes = FDataSet->Value(FLink->Field()).toByteArray();
    FLoadedNull = false;
    if (FMode == TItemTextMode::tmLocked) {
        // What could not be held is gone now: an ordinary rich text.
        FMode = TItemTextMode::tmRich;
        FSimplified = false;
        FLoadResult = TRichLoadResult();
        UpdateState();
    }
    return unchanged();
}

void TKWJclDbRichEdit::WriteAndPost() {
    // Post runs only after an actual change was written.
    if (!HasChange() || !WriteChange()) return;
    FDataSet->Post();
}

bool TKWJclDbRichEdit::QueryClose() {
    if (!HasChange() && !FUnwritten) return true;
    // Post can call WriteChange again through AboutToPost, so FUnwritten is read after it.
    if (WriteChange() && FDataSet->Post() && !FUnwritten) return true;
    return AskYesNo && AskYesNo(tr("The item text you changed could not be written to the database. "
                                   "Close anyway and drop the change?"));
}

bool TKWJclDbRichEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FEdit && event->type() == QEvent::FocusOut) {
        const auto* focus = static_cast<QFocusEvent*>(event);
        QWidget* now = QApplication::focusWidget();
        // Its own menu and style bar are part of the editor.
        const bool inside = now && (now == FEdit || isAncestorOf(now));
        // Focus lost to a popup does not write; focus leaving the widget writes and posts.
        if (focus->reason() != Qt::PopupFocusReason && !inside) WriteAndPost();
    }
    // The event is passed on and never consumed.
    return QWidget::eventFilter(watched, event);
}

}  // namespace kl

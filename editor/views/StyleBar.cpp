/*
 * Keeps named character and paragraph styles in an INI file and applies, saves and deletes them on
 * a QTextEdit through an editable combo box, which sits in a bar with bold, italic, underline,
 * bullet and Standard buttons. The combo lists the names in the file's StyleSheets section, and
 * each style has its own section of keys. Every change checks that the editor is writable, lets
 * EnsureEditing put it into edit state, checks again, and then edits through a text cursor. Saving
 * and deleting rewrite the file and then reload the list.
 */
#include "editor/views/StyleBar.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <QToolButton>
#include <algorithm>

#include "editor/IniFile.h"

namespace kl {
namespace {

const QString kStandard = QStringLiteral("Standard");
const QString kStyleSheets = QStringLiteral("StyleSheets");
constexpr int kBarHeight = 21;

// A flag reads as set only when it is "1"; anything else is the default, off.
bool Flag(const TIniFile& ini, const QString& section, const char* key) {
    return ini.ReadString(section, QString::fromLatin1(key), QString()).trimmed() == QLatin1String("1");
}

}  // namespace

// Turning bullets on restyles the whole list the cursor is already in; otherwise it makes the
// selected paragraphs a new disc list.
void SetBulletParagraphs(QTextCursor& cursor, bool bullet) {
    if (bullet) {
        if (QTextList* list = cursor.currentList()) {
            QTextListFormat format = list->format();
            format.setStyle(QTextListFormat::ListDisc);
            list->setFormat(format);
        } else {
            cursor.createList(QTextListFormat::ListDisc);
        }
        return;
    }
    QTextDocument* doc = cursor.document();
    const QTextBlock last = doc->findBlock(cursor.selectionEnd());
    // Turning bullets off walks each block from the selection's first to its last (only the
    // cursor's paragraph when nothing is selected), takes it out of its list and resets its indent
    // to 0.
    for (QTextBlock b = doc->findBlock(cursor.selectionStart()); b.isValid(); b = b.next()) {
        if (QTextList* list = b.textList()) {
            list->remove(b);
            QTextCursor c(b);
            QTextBlockFormat format = b.blockFormat();
            format.setIndent(0);
            c.setBlockFormat(format);
        }
        if (b == last) break;
    }
}

QTextCharFormat SelectionCharFormat(const QTextCursor& cursor) {
    if (!cursor.hasSelection()) return cursor.charFormat();
    QTextCursor probe(cursor.document());
    // charFormat reports the format of the character before a position, so one past the selection
    // start gives the first selected character.
    probe.setPosition(cursor.selectionStart() + 1);
    return probe.charFormat();
}

bool InBulletList(const QTextCursor& cursor) {
    const QTextList* list = cursor.currentList();
    // Only a disc list counts, so a numbered list is not treated as a bullet list.
    return list && list->format().style() == QTextListFormat::ListDisc;
}

TNamedStyle ReadNamedStyle(const TIniFile& ini, const QString& name) {
    TNamedStyle style;
    const QString face = ini.ReadString(name, QStringLiteral("FontFace"), QString()).trimmed();
    if (!face.isEmpty()) style.FontFace = face;
    bool ok = false;
    const int size = ini.ReadString(name, QStringLiteral("FontSize"), QString()).trimmed().toInt(&ok);
    // A size that is not a whole number or lies outside 1 to 1638 keeps the default of 10.
    if (ok && size > 0 && size <= 1638) style.FontSize = size;
    // Negative values are the platform's system colours, not a colour here.
    const qlonglong color = ini.ReadString(name, QStringLiteral("Color"), QString()).trimmed().toLongLong(&ok);
    // The value is read as 0xBBGGRR, so 255 is pure red and 16711680 is pure blue; anything out of
    // range keeps black.
    if (ok && color >= 0 && color <= 0xFFFFFF) style.Color = static_cast<int>(color);
    style.Bold = Flag(ini, name, "Bold");
    style.Italic = Flag(ini, name, "Italic");
    style.Underline = Flag(ini, name, "Underline");
    style.Strikeout = Flag(ini, name, "Strikeout");
    style.AlignLeft = Flag(ini, name, "AlignLeft");
    style.AlignCenter = Flag(ini, name, "AlignCenter");
    style.AlignRight = Flag(ini, name, "AlignRight");
    style.Bullet = Flag(ini, name, "Bullet");
    return style;
}

QString StyleNameError(const QString& raw) {
    const QString name = raw.trimmed();
    if (name.isEmpty()) return QCoreApplication::translate("TKWUniStyleCombo", "Enter a name for the style.");
    // StyleSheets is the section that holds the list of names, so a style with that name would
    // collide with it.
    if (SameName(name, kStyleSheets))
        return QCoreApplication::translate("TKWUniStyleCombo", "\"%1\" is the name of the list of styles.").arg(name);
    const bool control =
        std::any_of(name.begin(), name.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
    // These characters belong to INI syntax: "=" separates key from value, brackets enclose
    // section names, and ";" or "#" start a comment.
    if (control || name.contains(QLatin1Char('=')) || name.contains(QLatin1Char('[')) ||
        name.contains(QLatin1Char(']')) || name.startsWith(QLatin1Char(';')) || name.startsWith(QLatin1Char('#')))
        return QCoreApplication::translate("TKWUniStyleCombo",
                                           "A style name cannot contain \"=\", \"[\", \"]\" or control characters, "
                                           "nor begin with \";\" or \"#\".");
    return QString();
}

// Style combo ---------------------------------------------------------------------------

TKWUniStyleCombo::TKWUniStyleCombo(QWidget* parent)
    : QComboBox(parent), FProgramFolder(QCoreApplication::applicationDirPath()) {
    setObjectName(QStringLiteral("StyleCombo"));
    setEditable(true);
    // NoInsert stops Enter from adding the typed text as an item; the event filter on the line
    // edit turns Enter into SaveStyle instead.
    setInsertPolicy(QComboBox::NoInsert);
    setMinimumWidth(150);
    setToolTip(tr("Hint: enter a style name and press <return> to save a new style"));
    setEditText(kStandard);
    lineEdit()->installEventFilter(this);
    // activated fires only when the user picks an item, so setCurrentIndex calls in code apply no
    // style.
    connect(this, &QComboBox::activated, this, [this](int index) { ApplyStyle(itemText(index)); });
}

QString TKWUniStyleCombo::FilePath() const { return QDir(FProgramFolder).filePath(FFilename); }

void TKWUniStyleCombo::SetFilename(const QString& name) {
    if (name == FFilename) return;
    FFilename = name;
    // Reload keeps the text that was typed, so the name is set back to Standard afterwards.
    Reload();
    setEditText(kStandard);
}

void TKWUniStyleCombo::SetRichEdit(QTextEdit* edit) {
    if (edit == FRichEdit) return;
    FRichEdit = edit;
    setEditText(kStandard);
}

void TKWUniStyleCombo::Reload() {
    TIniFile ini(FilePath());
    // The edit text is saved here and restored after the reload, because clear() empties it on an
    // editable combo.
    const QString text = currentText();
    clear();
    if (!FFilename.isEmpty() && ini.Load()) addItems(ini.ReadSection(kStyleSheets));
    setEditText(text);
}

bool TKWUniStyleCombo::Editable() const { return FRichEdit && !FRichEdit->isReadOnly(); }

void TKWUniStyleCombo::ApplyStyle(const QString& name) {
    if (!Editable()) return;
    // EnsureEditing may change the editor's state, so writability is checked again afterwards.
    if (EnsureEditing) EnsureEditing(FRichEdit);
    if (!Editable()) return;
    TIniFile ini(FilePath());
    ini.Load();
    // A name that has no section in the file gives TNamedStyle's defaults, so it applies Arial 10,
    // black, plain.
    const TNamedStyle s = ReadNamedStyle(ini, name);
    QTextCharFormat format;
    format.setFontFamilies({s.FontFace});
    format.setFontPointSize(s.FontSize);
    // Decodes 0xBBGGRR, so 0x0000FF gives QColor(255, 0, 0).
    format.setForeground(QColor(s.Color & 0xFF, (s.Color >> 8) & 0xFF, (s.Color >> 16) & 0xFF));
    format.setFontWeight(s.Bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(s.Italic);
    format.setFontUnderline(s.Underline);
    format.setFontStrikeOut(s.Strikeout);
    QTextCursor cursor = FRichEdit->textCursor();
    cursor.beginEditBlock();
    if (s.AlignLeft || s.AlignCenter || s.AlignRight) {
        QTextBlockFormat block;
        // Left wins over center, and center over right, when several flags are set; with none set
        // the paragraph keeps its alignment.
        block.setAlignment(s.AlignLeft ? Qt::AlignLeft : s.AlignCenter ? Qt::AlignHCenter : Qt::AlignRight);
        cursor.mergeBlockFormat(block);
    }
    // Also called with false, so a style without Bullet takes the selected paragraphs out of their
    // lists.
    SetBulletParagraphs(cursor, s.Bullet);
    if (cursor.hasSelection()) cursor.mergeCharFormat(format);
    cursor.endEditBlock();
    // Without a selection the style is for what is typed next.
    if (!cursor.hasSelection()) FRichEdit->mergeCurrentCharFormat(format);
}

bool TKWUniStyleCombo::SaveStyle() {
    if (!Editable()) return false;
    const QString name = currentText().trimmed();
    if (const QString error = StyleNameError(name); !error.isEmpty()) {
        if (ShowError) ShowError(error);
        return false;
    }
    TIniFile ini(FilePath());
    if (!ini.Load()) {
        if (ShowError) ShowError(tr("The styles file %1 cannot be read; nothing was saved.").arg(FilePath()));
        return false;
    }
    const QTextCursor cursor = FRichEdit->textCursor();
    const QTextCharFormat format = SelectionCharFormat(cursor);
    const QFont font = format.font();
    const QStringList families = format.fontFamilies().toStringList();
    // With no family set, the resolved font's family is used; a point size of 0 falls back to the
    // font's size, then to 10.
    const QString face = families.isEmpty() ? font.family() : families.first();
    const int size =
        format.fontPointSize() > 0 ? qRound(format.fontPointSize()) : (font.pointSize() > 0 ? font.pointSize() : 10);
    // A format with no brush uses the default text colour, which is stored as black.
    const QColor color = format.foreground().style() == Qt::NoBrush ? QColor(Qt::black) : format.foreground().color();
    const Qt::Alignment align = cursor.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    const QTextList* list = cursor.currentList();

    // Erasing the section first drops keys left from an earlier save; the name also goes into
    // StyleSheets so the list shows it.
    ini.EraseSection(name);
    ini.WriteString(kStyleSheets, name, name);
    ini.WriteString(name, QStringLiteral("StyleName"), name);
    ini.WriteString(name, QStringLiteral("FontFace"), face);
    ini.WriteInteger(name, QStringLiteral("FontSize"), size);
    // Stored as 0xBBGGRR, the layout ReadNamedStyle reads: red 255, green 128, blue 0 gives 33023.
    ini.WriteInteger(name, QStringLiteral("Color"), color.red() | (color.green() << 8) | (color.blue() << 16));
    ini.WriteInteger(name, QStringLiteral("Bold"), format.fontWeight() > QFont::Normal ? 1 : 0);
    ini.WriteInteger(name, QStringLiteral("Italic"), format.fontItalic() ? 1 : 0);
    ini.WriteInteger(name, QStringLiteral("Underline"), format.fontUnderline() ? 1 : 0);
    ini.WriteInteger(name, QStringLiteral("Strikeout"), format.fontStrikeOut() ? 1 : 0);
    const bool center = align == Qt::AlignHCenter, right = align == Qt::AlignRight;
    // Left is recorded for any alignment that is not centred, right or justified, so a justified
    // paragraph saves no alignment flag at all.
    ini.WriteInteger(name, QStringLiteral("AlignLeft"), !center && !right && align != Qt::AlignJustify ? 1 : 0);
    ini.WriteInteger(name, QStringLiteral("AlignCenter"), center ? 1 : 0);
    ini.WriteInteger(name, QStringLiteral("AlignRight"), right ? 1 : 0);
    ini.WriteInteger(name, QStringLiteral("Bullet"),
                     list && list->format().style() == QTextListFormat::ListDisc ? 1 : 0);
    QString error;
    if (!ini.Save(&error)) {
        // The list keeps showing what the file holds.
        if (ShowError) ShowError(tr("The style \"%1\" could not be saved to %2:\n%3").arg(name, FilePath(), error));
        return false;
    }
    Reload();
    setEditText(name);
    return true;
}

bool TKWUniStyleCombo::DeleteStyle(const QString& raw) {
    const QString name = raw.trimmed();
    TIniFile ini(FilePath());
    // Standard is never deleted, and an unreadable file also refuses the deletion.
    if (SameName(name, kStandard) || !ini.Load()) return false;
    QStringList names = ini.ReadSection(kStyleSheets);
    const auto named = std::find_if(names.begin(), names.end(), [&](const QString& n) { return SameName(n, name); });
    if (named == names.end()) return false;
    names.erase(named);
    ini.EraseSection(name);
    // The StyleSheets section is rebuilt from the remaining names, after dropping the entry that
    // SameName matched, which may not be spelled exactly as typed.
    ini.EraseSection(kStyleSheets);
    for (const QString& n : names) ini.WriteString(kStyleSheets, n, n);
    QString error;
    if (!ini.Save(&error)) {
        if (ShowError) ShowError(tr("The style \"%1\" could not be deleted from %2:\n%3").arg(name, FilePath(), error));
        return false;
    }
    Reload();
    // If the file has no Standard entry, findText gives -1 and nothing is selected, though the
    // text still reads Standard.
    const int standard = findText(kStandard, Qt::MatchFixedString);
    setCurrentIndex(standard);
    setEditText(kStandard);
    return true;
}

void TKWUniStyleCombo::SelectStandard() {
    setCurrentIndex(findText(kStandard, Qt::MatchFixedString));
    setEditText(kStandard);
    ApplyStyle(kStandard);
}

bool TKWUniStyleCombo::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            SaveStyle();
            // Enter is consumed here so the combo does not handle it as well.
            return true;
        }
        if (key->key() == Qt::Key_Backspace || key->text() == QLatin1String(".")) {
            // Only a saved style other than "Standard" is offered for
            // deletion; otherwise the key edits the name as usual.
            const QString name = currentText().trimmed();
            // Nothing is ever deleted unless AskYesNo is set and answers Yes.
            if (!SameName(name, kStandard) && findText(name, Qt::MatchFixedString) >= 0 && AskYesNo &&
                AskYesNo(tr("Delete style '%1'?").arg(name))) {
                DeleteStyle(name);
                return true;
            }
        }
    }
    return QComboBox::eventFilter(watched, event);
}

// Style bar -----------------------------------------------------------------------------

TKWUniRichButtonBar::TKWUniRichButtonBar(QWidget* parent) : QWidget(parent), FCombo(new TKWUniStyleCombo) {
    setObjectName(QStringLiteral("StyleBar"));
    setFixedHeight(kBarHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FCombo->setFixedHeight(kBarHeight);
    layout->addWidget(FCombo);
    layout->addSpacing(1);
    // Each entry gives a button's caption, its tooltip (translated through tr), and the bold,
    // italic and underline style of the caption's font.
    const struct {
        const char* Caption;
        const char* Hint;
        bool Bold, Italic, Underline;
    } kButtons[] = {
        {"B", QT_TR_NOOP("Bold"), true, false, false},
        {"I", QT_TR_NOOP("Italic"), false, true, false},
        {"U", QT_TR_NOOP("Underline"), true, false, true},
        {"\u2022", QT_TR_NOOP("Bullet"), true, false, false},  // a bullet any ordinary font draws
        {"S", QT_TR_NOOP("Standard style"), true, false, false},
    };
    // The count 5 matches both kButtons and FButtons; the index k is passed to Toggle as the
    // button's role.
    for (int k = 0; k < 5; ++k) {
        auto* button = new QToolButton;
        button->setText(QString::fromUtf8(kButtons[k].Caption));
        button->setToolTip(tr(kButtons[k].Hint));
        button->setAutoRaise(true);
        button->setFixedSize(kBarHeight, kBarHeight);
        QFont font = button->font();
        font.setBold(kButtons[k].Bold);
        font.setItalic(kButtons[k].Italic);
        font.setUnderline(kButtons[k].Underline);
        button->setFont(font);
        connect(button, &QToolButton::clicked, this, [this, k] { Toggle(k); });
        FButtons[k] = button;
        layout->addWidget(button);
    }
    layout->addStretch();
}

void TKWUniRichButtonBar::SetIndent(int pixels) { layout()->setContentsMargins(pixels, 0, 0, 0); }

void TKWUniRichButtonBar::Toggle(int index) {
    // Standard goes through the combo so the list, the text and the applied style stay in step;
    // ApplyStyle does its own writability checks.
    if (index == 4) {
        FCombo->SelectStandard();
        return;
    }
    QTextEdit* edit = FCombo->RichEdit();
    if (!edit || edit->isReadOnly()) return;
    if (FCombo->EnsureEditing) FCombo->EnsureEditing(edit);
    if (edit->isReadOnly()) return;
    QTextCursor cursor = edit->textCursor();
    if (index == 3) {
        cursor.beginEditBlock();
        // The bullet toggles from the cursor's paragraph: inside a disc list it clears bullets
        // from the whole selection, otherwise it adds them, all as one undo step.
        SetBulletParagraphs(cursor, !InBulletList(cursor));
        cursor.endEditBlock();
        return;
    }
    // Like the editor's Ctrl+B, the toggle follows the first selected character.
    // mergeCurrentCharFormat applies it to the selection, or to what is typed next when nothing is
    // selected.
    const QTextCharFormat current = SelectionCharFormat(cursor);
    QTextCharFormat change;
    if (index == 0) change.setFontWeight(current.fontWeight() > QFont::Normal ? QFont::Normal : QFont::Bold);
    if (index == 1) change.setFontItalic(!current.fontItalic());
    if (index == 2) change.setFontUnderline(!current.fontUnderline());
    edit->mergeCurrentCharFormat(change);
}

}  // namespace kl

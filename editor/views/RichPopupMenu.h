// The context menu of the rich-text editors: undo, clipboard, font, bold,
// underline, italic, alignment, bullet and "Hyperlink" (blue underlined text,
// which the builder links by the text itself). Opening it changes nothing;
// an item that changes the text puts the editor's list into edit state first.
// Formatting is offered only on an editable rich-text editor.
#pragma once

#include <QFont>
#include <QMenu>
#include <QPointer>
#include <QTextEdit>
#include <array>
#include <functional>
#include <optional>

namespace kl {

enum class TRichPopupLanguage { roEnglish, roGerman };

class TKWJclRichPopUpMenu : public QMenu {
    Q_OBJECT
public:
    explicit TKWJclRichPopUpMenu(QWidget* parent = nullptr);

    // Gives `edit` this menu as its context menu (mouse, Menu key, Shift+F10).
    void Attach(QTextEdit* edit);
    [[nodiscard]] QTextEdit* Control() const { return FControl; }
    void SetControl(QTextEdit* edit) { FControl = edit; }
    void SetLanguage(TRichPopupLanguage language);
    // Enables, shows and marks the items for the control's state.
    void Prepare();

    // The font dialog: the chosen font, or nullopt when cancelled. Set to
    // Qt's font dialog by default.
    std::function<std::optional<QFont>(const QFont& initial)> FontDialog;
    // Puts the control's list into edit state keeping the selection (may be empty).
    std::function<void(QWidget*)> EnsureEditing;

    // Item 1 to 20 in menu order (separators included).
    [[nodiscard]] QAction* Item(int number) const { return FItems[static_cast<std::size_t>(number - 1)]; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetCaptions();
    // True when the control may be changed (it is then in edit state).
    bool BeginChange();
    void MergeFormat(const QTextCharFormat& format);
    QPointer<QTextEdit> FControl;
    std::array<QAction*, 20> FItems = {};
    TRichPopupLanguage FLanguage = TRichPopupLanguage::roEnglish;
};

// The same menu serves the plain rich-text editors.
using TKWRichPopUpMenu = TKWJclRichPopUpMenu;

}  // namespace kl

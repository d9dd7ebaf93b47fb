#pragma once

#include <QKeyEvent>

namespace kl {

// Whether a key press asks for a context menu: Shift+F10 or the Menu key.
// Qt opens context menus on the Menu key only for spontaneous key presses,
// and never on Shift+F10, so our menus watch for both themselves.
[[nodiscard]] inline bool IsContextMenuKey(const QKeyEvent& key) {
    const Qt::KeyboardModifiers mods = key.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    return (key.key() == Qt::Key_F10 && mods == Qt::ShiftModifier) ||
           (key.key() == Qt::Key_Menu && mods == Qt::NoModifier);
}

}  // namespace kl

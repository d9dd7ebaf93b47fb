// Our own icons for the tool bar's commands, used where the desktop theme
// has none: each command its own picture (Cut is not Delete, Paste is not
// a check mark).
#pragma once

#include <QIcon>

namespace kl {

enum class TIconShape {
    isCopy,
    isCut,
    isPaste,
    isFirst,
    isPrior,
    isNext,
    isLast,
    isInsert,
    isDelete,
    isEdit,
    isPost,
    isCancel,
    isRefresh,
};

// A 16 and 24 pixel icon of `shape`, drawn in the palette's text colour.
[[nodiscard]] QIcon ActionIcon(TIconShape shape);

}  // namespace kl

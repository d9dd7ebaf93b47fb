// In-place editors of the editable grids: a date picker for timestamp
// columns (Delete clears it), a text field with a "..." button for the
// column titled "File", and text fields no longer than their column.
#pragma once

#include <QStyledItemDelegate>
#include <functional>

namespace kl {

class TGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TGridDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

    // Asks for a file (full path; empty when the user cancels). Empty: no button.
    std::function<QString()> ChooseFile;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    // Runs the file button of a cell: asks for a file, stores its path in the
    // cell and posts the row at once. False when nothing was chosen or the
    // cell is not in the "File" column.
    bool ChooseFileFor(const QModelIndex& index) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool ChooseFileFor(const QModelIndex& index, const QString& path) const;
};

}  // namespace kl

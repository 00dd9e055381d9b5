// The table of a comparison between the pages (or the board) and a parameter file: key,
// name, unit, value on the page, value in the file, the differences marked. Its two
// actions are carried out by whoever opened it (ParameterTools).
#pragma once

#include "parameters/compare.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace vestrel {

class CompareDialog : public QDialog {
    Q_OBJECT
public:
    // rows: the comparison; unused: lines of the file that gave no value; canWrite:
    // whether "Write the differences" is offered (not without a board).
    CompareDialog(int modelType, const QList<CompareRow>& rows, const QString& fileName, int unused,
        bool canWrite, QWidget* parent = nullptr);

    QTableWidget* table() const { return table_; }
    QPushButton* takeButton() const { return take_; }
    QPushButton* writeButton() const { return write_; }
    int differences() const { return differences_; }
    // The rows marked as different, in position order.
    QList<int> differingRows() const;

signals:
    void takeRequested();
    void writeRequested();

private:
    void applyFilter();

    QList<CompareRow> rows_;
    int differences_ = 0;
    QTableWidget* table_;
    QCheckBox* onlyDifferences_;
    QPushButton* take_;
    QPushButton* write_;
};

} // namespace vestrel

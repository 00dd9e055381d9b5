// The table of a comparison between the pages and a parameter file: key, name, unit,
// value on the page (or read from the board where the page had none), value in the
// file, the differences marked. Its two actions are carried out by whoever opened it
// (ParameterTools).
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
    // Whether "Write the differences" is offered: not without a board; shown but not
    // enabled, with the reason, while compared rows of the page hold values that are not
    // the board's (loaded from a file, typed).
    enum class Writing { NoBoard, PageNotTheBoards, Offered };

    // rows: the comparison; unused: lines of the file that gave no value.
    CompareDialog(int modelType, const QList<CompareRow>& rows, const QString& fileName, int unused,
        Writing writing, QWidget* parent = nullptr);

    QTableWidget* table() const { return table_; }
    QPushButton* takeButton() const { return take_; }
    QPushButton* writeButton() const { return write_; }
    int differences() const { return differences_; }
    // The parameter file compared, as it was chosen.
    QString fileName() const { return fileName_; }
    // The rows marked as different, in position order.
    QList<int> differingRows() const;

signals:
    void takeRequested();
    void writeRequested();

private:
    void applyFilter();

    QList<CompareRow> rows_;
    QString fileName_;
    int differences_ = 0;
    QTableWidget* table_;
    QCheckBox* onlyDifferences_;
    QPushButton* take_;
    QPushButton* write_;
};

} // namespace vestrel

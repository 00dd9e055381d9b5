// The compare window of going back: for each row the value on the board now, the value
// to write and a note (changed since the change, back already, not read), each row
// ticked when it is to be written; changes that cannot be reverted listed above it. Rows
// whose board value changed since the change are shown unticked: written only when the
// user ticks them. Its Write is carried out by whoever opened it (ParameterTools).
#pragma once

#include "parameters/revert.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

namespace vestrel {

class RevertDialog : public QDialog {
    Q_OBJECT
public:
    RevertDialog(int modelType, const QList<RevertCheck>& checks, const QList<RevertProblem>& problems,
        QWidget* parent = nullptr);

    QTableWidget* table() const { return table_; }
    QLabel* problemsLabel() const { return problems_; }
    QPushButton* writeButton() const { return write_; }
    // The rows as planned, each chosen as its box is ticked now.
    QList<RevertCheck> checks() const;

    // Why a change cannot be reverted, in the language in use.
    static QString whyText(RevertProblem::Why why);

signals:
    void writeRequested();

private:
    QList<RevertCheck> checks_;
    QTableWidget* table_;
    QLabel* problems_;
    QPushButton* write_;
};

} // namespace vestrel

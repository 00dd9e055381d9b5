// The "History" view of the parameters page: the change journal's entries of one model,
// newest first, filterable by parameter name.
#pragma once

#include "parameters/journal.h"

#include <QDialog>

class QLineEdit;
class QTableView;
class QLabel;

namespace vestrel {

class HistoryModel;

class HistoryDialog : public QDialog {
    Q_OBJECT
public:
    // model: the one-line model name whose entries are listed (all when empty). However
    // long the journal, its newest lines are the ones read and shown first.
    HistoryDialog(const QString& journalFile, const QString& model, QWidget* parent = nullptr);

    QLineEdit* filterField() const { return filter_; }
    QTableView* table() const { return table_; }

    // Display texts of the stored actions and results, in the language in use.
    static QString actionText(const QString& stored);
    static QString resultText(const QString& stored);

private:
    void applyFilter();

    HistoryModel* rows_;
    QLineEdit* filter_;
    QTableView* table_;
    QLabel* note_;
    bool truncated_ = false;
};

} // namespace vestrel

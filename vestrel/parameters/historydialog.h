// The "History" view of the parameters page: the change journal's entries of one model,
// newest first, filterable by parameter name and by reason. Chosen changes, or every
// change of the current line's day or visit, can be asked to be reverted: whoever opened
// it does that (revertRequested).
#pragma once

#include "parameters/journal.h"

#include <QDialog>

class QLineEdit;
class QTableView;
class QLabel;
class QPushButton;

namespace vestrel {

class HistoryModel;

class HistoryDialog : public QDialog {
    Q_OBJECT
public:
    // model: the one-line model name whose entries are listed (all when empty). However
    // long the journal, its newest lines are the ones read and shown first.
    HistoryDialog(const QString& journalFile, const QString& model, QWidget* parent = nullptr);

    QLineEdit* filterField() const { return filter_; }
    QLineEdit* reasonFilterField() const { return reasonFilter_; }
    QTableView* table() const { return table_; }
    QPushButton* revertChosenButton() const { return revertChosen_; }
    QPushButton* revertDayButton() const { return revertDay_; }
    QPushButton* revertVisitButton() const { return revertVisit_; }

    // The changes of the selected lines (newest first); every change of the current
    // line's day; every change of the visit its reason names (none when it names none).
    QList<JournalEntry> chosenChanges() const;
    QList<JournalEntry> dayChanges() const;
    QList<JournalEntry> visitChanges() const;

signals:
    void revertRequested(const QList<JournalEntry>& changes);

public:
    // Display texts of the stored actions and results, in the language in use.
    static QString actionText(const QString& stored);
    static QString resultText(const QString& stored);

private:
    void applyFilter();
    void refreshButtons();
    void request(const QList<JournalEntry>& changes);

    HistoryModel* rows_;
    QLineEdit* filter_;
    QLineEdit* reasonFilter_;
    QPushButton* revertChosen_;
    QPushButton* revertDay_;
    QPushButton* revertVisit_;
    QTableView* table_;
    QLabel* note_;
    bool truncated_ = false;
};

} // namespace vestrel

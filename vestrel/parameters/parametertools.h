// The parameter tools on the parameters page beside the specified buttons: the change
// history, the comparison with a file, the search field, the backup offered before a
// wipe and the offline pages (no board: a model chosen by the user, nothing sent).
#pragma once

#include "parameters/compare.h"
#include "parameters/comparedialog.h"
#include "parameters/historydialog.h"
#include "parameters/revertdialog.h"
#include "parameters/safetynet.h"

#include <QObject>
#include <QPointer>

class ParameterPages;
struct ParametersForm;
class QCompleter;
class QLabel;
class QLineEdit;
class QStandardItemModel;
class QToolButton;
class QWidget;

namespace vestrel {

class ReasonField;
struct RowWriteResult;

class Shell;

// A row written from the tools (the differences after Compare, a revert) shown on the
// page: a written value becomes the board's value; a row that failed shows nothing rather
// than a value that may not be on the board. True when written.
bool showRowWritten(ParameterPages& pages, int model, int row, const RowWriteResult& w, const char* result);

class ParameterTools : public QObject {
    Q_OBJECT
public:
    // Adds its buttons and the search field to the form's button bar, after its file
    // buttons. The form outlives the tools.
    ParameterTools(Shell& shell, ParameterPages& pages, ParametersForm& form, QObject* parent = nullptr);

    // Texts of its widgets (language change) and their enabled state (pages built).
    void applyTexts();
    void refresh();

    // History: the journal's entries of the pages' model.
    void openHistory();
    HistoryDialog* historyDialog() const { return history_; }

    // Going back from the history: the board's values of the rows read (the link and
    // the model checked first), then the compare window (window-modal, open after the
    // call returns); its Write makes a backup and writes the ticked rows' earlier values
    // (writeRevert). Changes that cannot be reverted are listed first.
    void revert(const QList<JournalEntry>& changes);
    RevertDialog* revertDialog() const { return revert_; }
    void writeRevert();
    ReasonField* reasonField() const { return reason_; }

    // Compare: file choice, reading what the page lacks, the table. The dialog stays open
    // (window-modal) after the call returns.
    void compare();
    // Compares the board itself with a parameter file's content kept elsewhere (a
    // stove's backup in its history, shown as `name`): each row's value is the board's
    // from `board` (read just now, for the backup made before) or read from the board;
    // the pages' values play no part. Writing the differences is offered as by compare().
    void compareBoardWith(const QByteArray& content, const QString& name, const RowValues& board);
    CompareDialog* compareDialog() const { return compare_; }
    void takeFileValues();
    void writeDifferences();

    // Whether a row's box holds the value this session last read from (or wrote to) the
    // board: not edited, and equal to it at the row's decimals.
    bool holdsBoardValue(int position) const;

    // Search: the field, its list, and choosing a row from it.
    QLineEdit* searchField() const { return search_; }
    QCompleter* completer() const { return completer_; }
    void chooseRow(int position);

    // Before a parameter reset or a firmware update: the backup offer (see offerBackup).
    bool beforeWipe(Wipe wipe);


    // No board could be identified for the parameters page: offers the pages offline for
    // a model the user chooses. Returns whether the parameters page is to be shown.
    bool offerOffline();
    bool isOffline() const { return offline_; }
    // A board has been identified: the offline pages go online when its model is theirs.
    void boardIdentified(int modelType);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildSearchList();
    // The comparison of compare() and compareBoardWith(): board null compares the pages.
    void showComparison(const QByteArray& content, const QString& name, const RowValues* board);
    void reopenHistory();
    void applyOffline();

    Shell& shell_;
    ParameterPages& pages_;
    ParametersForm& form_;
    QToolButton* historyButton_;
    QToolButton* compareButton_;
    QLineEdit* search_;
    QLabel* offlineLabel_;
    QCompleter* completer_;
    QStandardItemModel* searchList_;
    QPointer<HistoryDialog> history_;
    QPointer<CompareDialog> compare_;
    QPointer<RevertDialog> revert_;
    ReasonField* reason_;
    QList<CompareRow> compared_;
    bool offline_ = false;
    int wipeModel_ = 0;
};

} // namespace vestrel

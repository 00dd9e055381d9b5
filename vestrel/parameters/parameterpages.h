// The parameter pages: rows of the model's general and technical parameters, single
// show/set, View all / Set all, parameter files, data banks and the parameter reset.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>

#include "parameters/keysheet.h"

class QDoubleSpinBox;
class QPoint;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QStackedLayout;
class QToolButton;
class QWidget;
namespace vestrel {
class Shell;
class Prompts;
class ChangeLog;
} // namespace vestrel
struct ParametersForm;

class ParameterPages : public QObject {
    Q_OBJECT
public:
    // form holds the page's fixed widgets (the group the sub-pages go into, the button
    // bar); it outlives the pages. slotReceiver is the main window, whose slots the
    // per-row widgets are connected to.
    ParameterPages(vestrel::Shell& shell, ParametersForm& form, QObject* slotReceiver,
        QObject* parent = nullptr);
    ~ParameterPages() override;

    void build(int modelType); // parameter part of the page builder
    void applyTexts(int mode); // parameter part of applyParameterTexts
    QList<QWidget*> pages() const; // the sub-pages of the model (for the 8-point style)

    void memo();
    void viewParameter(QObject* sender);
    void setParameter(QObject* sender);
    void userInsertText(QObject* sender);
    void scrollPage(QObject* sender);
    void viewAll();
    void setAll();
    void saveToFile();
    void loadFromFile();
    void assignDataBank(QObject* sender);
    // The parameter reset; result gets the confirmed or caution mark, imageFile (the
    // firmware file field of the same page) is emptied. Either may be nullptr.
    void parDef(QLabel* result, QLineEdit* imageFile);

    // Questions, reports and file choices go through `prompts` (not owned) instead of
    // the dialogs; nullptr restores the dialogs.
    void setPrompts(vestrel::Prompts* prompts);

    // The row widgets of a position (nullptr outside the model), for the pages' users.
    QDoubleSpinBox* valueBox(int position) const;
    QToolButton* showButton(int position) const;
    QToolButton* setButton(int position) const;
    QLabel* nameLabel(int position) const;
    QLabel* unitLabel(int position) const;
    QList<QRadioButton*> bankButtons() const { return banks_; }
    int currentPage() const { return currentPage_; }
    // Whether a row's Set button carries the edit mark.
    bool isMarked(int position) const;
    // Whether a row's box holds a value (not empty, not showing "ERR" or "----").
    bool hasValue(int position) const;

    // For the parameter tools (comparison, search, offline work):
    int model() const { return model_; }
    vestrel::Prompts& prompts() const { return *prompts_; }
    // The group of each sub-page, in page order (empty before the build).
    const QList<QGroupBox*>& pageBoxes() const { return pageBoxes_; }
    vestrel::ChangeLog& changeLog() const { return *log_; }
    // Shows the sub-page of a row and puts the focus on its value box.
    void showRow(int position);
    // Puts a value read from the board into a row's box (no edit mark).
    void putBoardValue(int position, double shown);

    // Factory marks: a row holding a value other than its factory value carries a mark
    // beside its box (the factory value in its tool tip); the filter shows only those.
    bool differsFromFactory(int position) const;
    QList<int> rowsOffFactory() const;
    QLabel* factoryMark(int position) const { return marks_.value(position); }
    // Marks every row anew (after a change the page did not make itself).
    void refreshFactoryMarks();
    // Puts a row's factory value in its box as an edit; Set writes it (a single bit read
    // first, as always) and the journal names it a factory value.
    void putFactoryValue(int position);

    // The key parameters sheet of the model (kept in the settings): the pinned rows,
    // shown alone while its check box is on, which it is at the build when rows are
    // pinned.
    void pinRow(int position, bool pinned);
    QList<int> keySheetRows() const { return sheet_.positions; }

private:
    int rowCount() const;
    void showPage(int page);
    void showPageOf(int position);
    void updatePageButtons();
    void clearPageFocus();
    void unmark(int position);
    void putValue(int position, double shown);
    void markFailedRead(int position);
    QString rowName(int position) const;
    void refuseEntry(int position, const QString& typed);
    void showResult(const QString& line); // the closing line of View all and Set all
    void addDataBankButtons();
    void report(int kind, const QString& title, const QString& text);
    void refreshFactoryMark(int position);
    void showFactoryCount();
    void applyFactoryFilter();
    void rowMenu(int position, const QPoint& at);

    vestrel::Shell& shell_;
    ParametersForm& form_;
    QObject* slotReceiver_;
    std::unique_ptr<vestrel::Prompts> dialogs_;
    vestrel::Prompts* prompts_;

    int model_ = 0;
    int currentPage_ = 0;
    QStackedLayout* stack_ = nullptr;
    QList<QGroupBox*> pageBoxes_;
    QList<QList<QWidget*>> pageWidgets_; // the row widgets of each sub-page
    QList<QLabel*> names_;
    QList<QDoubleSpinBox*> boxes_;
    QList<QLabel*> units_;
    QList<QToolButton*> shows_;
    QList<QToolButton*> sets_;
    QList<QLabel*> marks_; // the factory mark beside each box
    QList<bool> offFactory_;
    QList<bool> factoryPending_; // the box holds the factory value put by the reset
    QHash<QObject*, int> showButtonMap_;
    QHash<QObject*, int> setButtonMap_;
    QString savedSetStyle_;
    QList<QRadioButton*> banks_;
    std::unique_ptr<vestrel::ChangeLog> log_;
    vestrel::KeySheet sheet_;
    bool fileLoaded_ = false; // values of a file are in the boxes: Set all offers a backup
};

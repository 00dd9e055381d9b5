// The STOVES page: the stoves' history kept by the store (history/store.h), searched
// by serial number, customer or model; a stove's timeline newest first; the parameter
// differences between two of its backups, or between one and the factory values; a
// report, a backup or a recording opened from it; a backup written to the board
// through the parameters' safety net; the records made with no stove named, assigned to
// one.
//
// stovespage.cpp: the store, the search and the timeline; stovesactions.cpp: what is
// done with the records chosen in it (differences, open, save, write, assign).
#pragma once

#include "history/differences.h"
#include "history/stovesform.h"
#include "history/store.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace vestrel {
class Prompts;
class Shell;
} // namespace vestrel

namespace vestrel::history {

class TimelineModel;

// What the page asks of the window: the procedures that live on other pages.
struct StovesHost {
    // Opens a recording in the graph viewer.
    std::function<void(const QString& path)> openRecording;
    // Writes a parameter file's content to the board through the safety net (the board
    // identified, a backup of it offered, the comparison shown, the differences written
    // and journalled on request). The comparison window, or null when it did not get so
    // far (the window said why).
    std::function<QObject*(const QByteArray& prm, const QString& name)> writeBackup;
    // Opens a file in the desktop's program for it.
    std::function<bool(const QUrl&)> openUrl;
};

class StovesPage : public QObject {
    Q_OBJECT
public:
    // Builds its widgets into `page`.
    StovesPage(vestrel::Shell& shell, QWidget* page, StovesHost host,
        std::function<vestrel::Prompts*()> prompts, QObject* parent = nullptr);
    ~StovesPage() override;

    StovesForm& form() { return form_; }
    TimelineModel& timeline() { return *timeline_; }
    // The store, opened on first use (nullptr when it cannot be: the page says why).
    Store* store();
    void applyTexts();

    // STOVES on the home page: the store opened (again, after it failed), the search
    // field given the focus.
    void open();
    // Searches the field's text; a complete serial number opens its stove (asking which
    // when it is known with several models).
    void search();
    void searchTyped(); // Enter in the field
    void showStove(const QString& serial, const QString& model);
    void showUnassigned();

    // The records chosen in the timeline, in its order (newest first).
    QList<int> chosenRows() const;
    // The differences of the chosen backups (two, or one against the factory values).
    void showDifferences();
    void openChosen();
    void saveChosen();
    void writeChosen();
    void assignChosen();

private:
    void openStore();
    void message(const QString& text);
    void showResults(const QList<StoveSummary>& stoves);
    void chooseResult();
    void chosenChanged();
    std::optional<Record> chosenWithFile(const Record& listed);
    vestrel::Prompts& prompts();
    QString tempFolder();

    vestrel::Shell& shell_;
    StovesForm form_;
    StovesHost host_;
    std::function<vestrel::Prompts*()> prompts_;
    std::unique_ptr<vestrel::Prompts> dialogs_;
    std::unique_ptr<Store> store_;
    QString storeProblem_;
    TimelineModel* timeline_;
    QList<Difference> differences_;
    QPointer<QObject> comparison_;
};

} // namespace vestrel::history

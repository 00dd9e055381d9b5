// The stoves' history in the window: the keeper that puts what the program does into the
// laptop's store as it happens, the stove worked on (named by the visit's details or by
// the "Stove" field over the board pages, remembered for the session), the import of
// earlier files, and the sync with the team server in the background (every few minutes
// and on demand, on a thread of its own) with "N records not yet shared" and the last
// sync shown in the status bar. Nothing here ever stops the technician's job: a store or
// server that cannot be used is said once, and the files stay as they always were.
#pragma once

#include "history/backgroundsync.h"
#include "history/keeper.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;
struct ServiceHost;

namespace vestrel {
class Prompts;
}

class HistoryKeeping : public QObject {
    Q_OBJECT
public:
    // Widgets are made with `window` as their parent; prompts: the window's (its questions).
    HistoryKeeping(QWidget* window, std::function<vestrel::Prompts*()> prompts, QObject* parent = nullptr);
    ~HistoryKeeping() override;

    // The status bar's part (records not shared, the last sync, the History menu) and the
    // stove field for over the board pages.
    QWidget* statusWidget() const { return status_; }
    QWidget* stoveField() const { return stoveBox_; }

    // The visit's part: its details name the stove (answered with what the history knows
    // of it), its report is kept, and after its board's identification the model is
    // checked against the serial's.
    void serve(ServiceHost& host);
    // A page was shown: the stove field over the board pages, once a board is identified.
    void pageShown(int page);

    // The identified board's firmware and revision, as the board pages show them.
    void setBoardIdentity(std::function<QStringList()> identity) { identity_ = std::move(identity); }

    void syncNow();
    void importFolders();
    // Replaces the password question (tests); returns the password, nothing for none.
    void setPasswordQuestion(std::function<std::optional<QString>()> ask) { askPassword_ = std::move(ask); }

    vestrel::history::Keeper& keeper() { return keeper_; }
    QString statusText() const;

private:
    void nameStove(const QString& serial, const QString& customer);
    void boardIdentified();
    void checkModel();
    void syncFinished(const vestrel::history::SyncReport& report);
    void showState();
    void say(const QString& problem);
    QString digestLine(const QString& serial);

    QWidget* window_;
    std::function<vestrel::Prompts*()> prompts_;
    vestrel::history::Keeper keeper_;
    vestrel::history::BackgroundSync sync_;
    QTimer timer_;
    QWidget* status_ = nullptr;
    QLabel* stateLabel_ = nullptr;
    QToolButton* menuButton_ = nullptr;
    QWidget* stoveBox_ = nullptr;
    QLabel* stoveLabel_ = nullptr;
    QLineEdit* stoveEdit_ = nullptr;
    std::function<std::optional<QString>()> askPassword_;
    std::function<QStringList()> identity_;
    QString password_; // asked once per session, never stored
    bool passwordAsked_ = false;
    bool passwordRefused_ = false;
    int unshared_ = -1;
    QDateTime lastSync_;
    QString problem_; // the last sync's or the store's, shown until a sync goes through
    QString checkedModelFor_; // serial and model last checked ("serial\nmodel")
    QString refusedFor_; // serial and model answered "not the same stove"
};

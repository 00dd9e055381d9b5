// A stand-in for the main window around the parameter pages: the fixed widgets the pages
// find by name, a Shell that opens the port on the simulated board with short read
// time-outs, the window slots the rows connect to, and recorded questions and reports.
#pragma once

#include "board/serialthread.h"
#include "common/shell.h"
#include "parameters/parameterpages.h"
#include "common/prompts.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QStackedWidget;

namespace paramtest {

struct Report {
    vestrel::Prompts::Kind kind;
    QString title;
    QString text;
};

class RecordingPrompts : public vestrel::Prompts {
public:
    void report(QWidget*, Kind kind, const QString& title, const QString& text) override
    {
        reports.append({kind, title, text});
        if (onReport)
            onReport();
    }
    bool confirm(QWidget*, const QString& informativeText) override
    {
        questions.append(informativeText);
        return answerYes;
    }
    QString saveFileName(QWidget*, const QString& caption, const QString& proposed, const QString&) override
    {
        fileDialogs.append(caption + QLatin1Char('|') + proposed);
        return saveName;
    }
    QString openFileName(QWidget*, const QString& caption, const QString& start, const QString&) override
    {
        fileDialogs.append(caption + QLatin1Char('|') + start);
        return openName;
    }

    QList<Report> reports;
    std::function<void()> onReport; // runs inside the reporting procedure
    QStringList questions;
    QStringList fileDialogs;
    bool answerYes = false;
    QString saveName;
    QString openName;
};

// The window: parameters page (with parametersGB and its button bar), home page and
// board configuration page in "stackedWidget".
class Window : public QWidget, public vestrel::Shell {
    Q_OBJECT
public:
    Window();
    ~Window() override;

    QWidget* mainWindow() override { return this; }
    SerialThread& pollingThread() override { return thread_; }
    bool isConnected() const override { return connected_; }
    int openBoardPort() override;
    void closeBoardPort() override;
    QColor editHighlightColour() const override { return QColor(237, 46, 41); }
    void applyParameterTexts(int mode) override;
    bool pagesBuilt() const override { return pages.currentPage() >= 0; }
    void buildModelPages() override {}
    void prepareTestPage() override {}
    void showPage(Page page) override { shownPage = page; }
    QString firmwareVersion() const override { return version; }
    QString firmwareRevision() const override { return revision; }
    Page shownPage = Home;
    QString version, revision; // what the test page would show
    void prepareStatusPage() override {}

    QWidget* parametersPage = nullptr;
    QWidget* configurationPage = nullptr;
    QStackedWidget* stack = nullptr;
    ParameterPages pages;
    RecordingPrompts prompts;
    int textRefreshes = 0;
    int openResult = 0; // result of the last openBoardPort

public slots:
    void userInsertText() { pages.userInsertText(sender()); }
    void viewParameter() { pages.viewParameter(sender()); }
    void setParameter() { pages.setParameter(sender()); }
    void scrollPage() { pages.scrollPage(sender()); }
    void assignDataBank() { pages.assignDataBank(sender()); }

private:
    SerialThread thread_;
    bool connected_ = false;
};

// Clicks a named tool button of the parameters page.
void click(Window& w, const char* objectName);

} // namespace paramtest

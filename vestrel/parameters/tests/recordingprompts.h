// Prompts for tests: every report, question and file dialog is recorded instead of
// shown; questions get a fixed answer, or answers from a list (Scripted).
#pragma once

#include "common/prompts.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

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

// Questions answered in order from a list (then No); the model choice given.
class Scripted : public RecordingPrompts {
public:
    bool confirm(QWidget*, const QString& t) override
    {
        questions << t;
        return answers.isEmpty() ? false : answers.takeFirst();
    }
    int choose(QWidget*, const QString& label, const QStringList&) override
    {
        questions << label;
        return chosen;
    }
    QList<bool> answers;
    int chosen = -1;
};

} // namespace paramtest

// Test support: the program's dialogs answered without a person. Every report is kept
// (kind, parent, title, text); Yes/No questions take their answers from a list, then
// `otherwise`; Retry/Abort from its own list, then Abort; the file dialogs return the
// names given.
#pragma once

#include "common/prompts.h"

#include <QList>
#include <QStringList>

namespace vestrel::testing {

class ScriptedPrompts : public vestrel::Prompts {
public:
    struct Report {
        Kind kind;
        QWidget* parent;
        QString title, text;
    };
    QList<Report> reports;
    QStringList questions; // the informative texts asked, in order
    QList<bool> answers; // the next answers, in order
    bool otherwise = false;
    QList<bool> retries; // the next answers to Retry/Abort (true for Retry)
    QString openName, saveName;

    void report(QWidget* parent, Kind kind, const QString& title, const QString& text) override
    {
        reports.append({kind, parent, title, text});
    }
    bool confirm(QWidget*, const QString& text) override { return answer(text); }
    bool ask(QWidget*, const QString& text, bool) override { return answer(text); }
    bool retry(QWidget*, const QString& text) override
    {
        questions << text;
        return retries.isEmpty() ? false : retries.takeFirst();
    }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override
    {
        return saveName;
    }
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override
    {
        return openName;
    }

    // The reports' texts as "title|text".
    QStringList shown() const
    {
        QStringList out;
        for (const Report& r : reports)
            out << r.title + QLatin1Char('|') + r.text;
        return out;
    }

private:
    bool answer(const QString& text)
    {
        questions << text;
        return answers.isEmpty() ? otherwise : answers.takeFirst();
    }
};

} // namespace vestrel::testing

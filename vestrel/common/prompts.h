// The questions, reports and file choices the program shows, behind one small
// interface so that automatic runs can answer them without a modal window.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace vestrel {

class Prompts {
public:
    // Plain: a message without icon (the link library's own messages).
    enum Kind { Information, Warning, Critical, Plain };

    virtual ~Prompts() = default;
    virtual void report(QWidget* parent, Kind kind, const QString& title, const QString& text) = 0;
    // A Yes/No question without title or icon, No the default. True for Yes.
    virtual bool confirm(QWidget* parent, const QString& informativeText) = 0;
    // A Yes/No question with the given default; true for Yes. Answered like confirm()
    // where no dialog is shown.
    virtual bool ask(QWidget* parent, const QString& informativeText, bool defaultYes)
    {
        (void)defaultYes;
        return confirm(parent, informativeText);
    }
    // Retry or Abort after something did not answer, Retry the default; true for Retry.
    // Answered like ask() where no dialog is shown.
    virtual bool retry(QWidget* parent, const QString& informativeText)
    {
        return ask(parent, informativeText, true);
    }
    // One of items chosen under a label; -1 when none was chosen. Without a dialog no
    // choice is made.
    virtual int choose(QWidget* parent, const QString& label, const QStringList& items)
    {
        (void)parent, (void)label, (void)items;
        return -1;
    }
    // File dialogs; an empty result means no file was chosen.
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& proposed,
        const QString& filter) = 0;
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& start,
        const QString& filter) = 0;
    // A file to append to: like saveFileName, but choosing an existing file asks no
    // "replace it?" question, since nothing in it is replaced.
    virtual QString appendFileName(QWidget* parent, const QString& caption, const QString& proposed,
        const QString& filter)
    {
        return saveFileName(parent, caption, proposed, filter);
    }
    // A file to open, the dialog listing only the files for which `listed` holds
    // (folders always).
    virtual QString openListedFileName(QWidget* parent, const QString& caption, const QString& start,
        const QString& filter, std::function<bool(const QString& path)> listed)
    {
        (void)listed;
        return openFileName(parent, caption, start, filter);
    }
};

// The real dialogs: message boxes and the file dialogs.
class DialogPrompts : public Prompts {
public:
    void report(QWidget* parent, Kind kind, const QString& title, const QString& text) override;
    bool confirm(QWidget* parent, const QString& informativeText) override;
    bool ask(QWidget* parent, const QString& informativeText, bool defaultYes) override;
    bool retry(QWidget* parent, const QString& informativeText) override;
    int choose(QWidget* parent, const QString& label, const QStringList& items) override;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& proposed,
        const QString& filter) override;
    QString openFileName(QWidget* parent, const QString& caption, const QString& start,
        const QString& filter) override;
    QString appendFileName(QWidget* parent, const QString& caption, const QString& proposed,
        const QString& filter) override;
    QString openListedFileName(QWidget* parent, const QString& caption, const QString& start,
        const QString& filter, std::function<bool(const QString& path)> listed) override;
};

} // namespace vestrel

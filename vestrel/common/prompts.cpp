/*
 * Shows the program's questions, reports and file choices as modal Qt dialogs, each call returning
 * once the user has answered. The Yes/No and Retry/Abort questions come back as a bool, a choice
 * from a list as an index, and a file as its path, empty when cancelled. Qt's static dialogs serve
 * where they suffice; a dialog is built by hand where a default button, a filtered list or a save
 * without the overwrite question is needed.
 */
#include "common/prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>
#include <QInputDialog>
#include <QMessageBox>

namespace vestrel {

namespace {

// A question without title or icon, answered with one of two buttons; true for `yes`.
bool plainQuestion(QWidget* parent, const QString& informativeText, QMessageBox::StandardButton yes,
    QMessageBox::StandardButton no, QMessageBox::StandardButton preferred)
{
    // Closing the box or pressing Esc picks the No or Abort button, so any way out other than
    // `yes` gives false.
    QMessageBox box(parent);
    box.setInformativeText(informativeText);
    box.setStandardButtons(yes | no);
    box.setDefaultButton(preferred);
    return box.exec() == yes;
}

} // namespace

void DialogPrompts::report(QWidget* parent, Kind kind, const QString& title, const QString& text)
{
    switch (kind) {
    case Information: QMessageBox::information(parent, title, text); break;
    case Warning: QMessageBox::warning(parent, title, text); break;
    case Critical: QMessageBox::critical(parent, title, text); break;
    // Built by hand because the static functions each bring an icon of their own.
    case Plain: {
        QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
        box.exec();
        break;
    }
    }
}

bool DialogPrompts::confirm(QWidget* parent, const QString& informativeText)
{
    // With No as the default, pressing Enter at once declines.
    return plainQuestion(parent, informativeText, QMessageBox::Yes, QMessageBox::No, QMessageBox::No);
}

bool DialogPrompts::ask(QWidget* parent, const QString& informativeText, bool defaultYes)
{
    // The main text stays empty; the question goes into the informative text, under the
    // application's name as title.
    QMessageBox box(QMessageBox::Question, QCoreApplication::applicationName(), QString(),
        QMessageBox::Yes | QMessageBox::No, parent);
    box.setInformativeText(informativeText);
    // Wide enough that a short question stays on one line.
    box.setStyleSheet(QStringLiteral("QLabel#qt_msgbox_informativelabel { min-width: 220px; }"));
    box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    // Override cursors form a stack: the arrow covers a wait cursor the caller may have set, and
    // the restore after exec uncovers it again. The two calls must stay paired.
    QApplication::setOverrideCursor(Qt::ArrowCursor); // the question waits for the user
    const bool yes = box.exec() == QMessageBox::Yes;
    QApplication::restoreOverrideCursor();
    return yes;
}

bool DialogPrompts::retry(QWidget* parent, const QString& informativeText)
{
    // Enter tries again, whereas closing the box counts as Abort and gives false.
    return plainQuestion(parent, informativeText, QMessageBox::Retry, QMessageBox::Abort, QMessageBox::Retry);
}

int DialogPrompts::choose(QWidget* parent, const QString& label, const QStringList& items)
{
    QApplication::setOverrideCursor(Qt::ArrowCursor); // the choice waits for the user
    bool ok = false;
    // The first item is preselected and free text is not allowed. Only `ok` tells a cancelled
    // dialog from a choice.
    const QString item = QInputDialog::getItem(parent, QCoreApplication::applicationName(), label, items, 0,
        false, &ok);
    QApplication::restoreOverrideCursor();
    // The dialog returns the item's text, not its position, so of equal entries the first one's
    // index is given: choosing the last of "a", "b", "a" gives 0.
    return ok ? int(items.indexOf(item)) : -1;
}

QString DialogPrompts::saveFileName(QWidget* parent, const QString& caption, const QString& proposed,
    const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, caption, proposed, filter);
}

QString DialogPrompts::openFileName(QWidget* parent, const QString& caption, const QString& start,
    const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, start, filter);
}

namespace {

// Hides the files a job cannot use (folders stay, to move between them).
class ListedFiles : public QSortFilterProxyModel {
public:
    // The predicate must not be empty, as it is called for file rows while the dialog fills and
    // refreshes its list.
    explicit ListedFiles(std::function<bool(const QString&)> listed) : listed_(std::move(listed)) {}

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        // The dialog sets its own file system model as the source; over another kind of model
        // nothing is hidden.
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!files)
            return true;
        const QModelIndex index = files->index(row, 0, parent);
        // Folders are accepted before the predicate is asked, so it receives only paths of files.
        return files->isDir(index) || listed_(files->filePath(index));
    }

private:
    std::function<bool(const QString&)> listed_;
};

} // namespace

QString DialogPrompts::openListedFileName(QWidget* parent, const QString& caption, const QString& start,
    const QString& filter, std::function<bool(const QString& path)> listed)
{
    QFileDialog dialog(parent, caption, start, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Has to come before setProxyModel, which has no effect on a native dialog.
    dialog.setOption(QFileDialog::DontUseNativeDialog); // the list is ours to filter
    // The dialog takes ownership of the proxy and deletes it with itself.
    dialog.setProxyModel(new ListedFiles(std::move(listed)));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    // ExistingFile allows a single selection, so the first entry is the whole answer.
    return dialog.selectedFiles().constFirst();
}

QString DialogPrompts::appendFileName(QWidget* parent, const QString& caption, const QString& proposed,
    const QString& filter)
{
    QFileDialog dialog(parent, caption, proposed, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Drops the question about replacing an existing file. The file mode stays at its default, so
    // a name that does not exist yet can be given too.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace vestrel

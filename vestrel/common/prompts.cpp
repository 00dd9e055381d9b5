#include "common/prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace vestrel {

void DialogPrompts::report(QWidget* parent, Kind kind, const QString& title, const QString& text)
{
    switch (kind) {
    case Information: QMessageBox::information(parent, title, text); break;
    case Warning: QMessageBox::warning(parent, title, text); break;
    case Critical: QMessageBox::critical(parent, title, text); break;
    }
}

bool DialogPrompts::confirm(QWidget* parent, const QString& informativeText)
{
    QMessageBox box(parent);
    box.setInformativeText(informativeText);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

bool DialogPrompts::ask(QWidget* parent, const QString& informativeText, bool defaultYes)
{
    QMessageBox box(QMessageBox::Question, QCoreApplication::applicationName(), QString(),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setInformativeText(informativeText);
    box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    QApplication::setOverrideCursor(Qt::ArrowCursor); // the question waits for the user
    const bool yes = box.exec() == QMessageBox::Yes;
    QApplication::restoreOverrideCursor();
    return yes;
}

int DialogPrompts::choose(QWidget* parent, const QString& label, const QStringList& items)
{
    QApplication::setOverrideCursor(Qt::ArrowCursor); // the choice waits for the user
    bool ok = false;
    const QString item = QInputDialog::getItem(parent, QCoreApplication::applicationName(), label, items, 0,
                                               false, &ok);
    QApplication::restoreOverrideCursor();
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

QString DialogPrompts::appendFileName(QWidget* parent, const QString& caption, const QString& proposed,
                                      const QString& filter)
{
    QFileDialog dialog(parent, caption, proposed, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace vestrel

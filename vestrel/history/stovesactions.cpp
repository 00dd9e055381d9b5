// What the STOVES page does with the records chosen in a timeline: their parameter
// differences, opening a report, a backup or a recording, saving the file kept with a
// record, writing a backup to the board, and putting records on a stove.
#include "history/backupviewer.h"
#include "history/stovespage.h"
#include "history/timelinemodel.h"

#include "base/texts.h"
#include "common/prompts.h"
#include "common/shell.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTableView>
#include <QTableWidget>

namespace vestrel::history {

void StovesPage::showDifferences()
{
    differences_.clear();
    QTableWidget* t = form_.differencesTable;
    t->setRowCount(0);
    QList<const Record*> backups;
    for (int row : chosenRows())
        if (const Record* r = timeline_->recordAt(row); r && r->kind == QLatin1String(kind::backup))
            backups << r;
    QString caption = text(912);
    QString beforeHeader = text(419);
    if (backups.size() == 2) {
        // Rows are newest first: the second is the older point.
        const Record& newer = *backups[0];
        const Record& older = *backups[1];
        differences_ = differences(older, newer);
        caption =
            text(913).arg(differences_.size()).arg(shownTime(older.happened), shownTime(newer.happened));
    } else if (backups.size() == 1) {
        differences_ = differencesFromFactory(*backups[0]);
        caption = text(914).arg(differences_.size()).arg(shownTime(backups[0]->happened));
        beforeHeader = text(916);
    }
    form_.differencesLabel->setText(caption);
    t->setHorizontalHeaderItem(2, new QTableWidgetItem(beforeHeader));
    t->setRowCount(int(differences_.size()));
    for (int row = 0; row < differences_.size(); ++row) {
        const Difference& d = differences_[row];
        const QStringList cells{d.key, d.name, d.before, d.after};
        for (int c = 0; c < cells.size(); ++c)
            t->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
    t->resizeColumnsToContents();
}

std::optional<Record> StovesPage::chosenWithFile(const Record& listed)
{
    // The timeline leaves the files out; the record is read whole when it is opened.
    Store* s = store();
    std::optional<Record> whole = s ? s->record(listed.uuid) : std::nullopt;
    if (!whole || whole->file.isEmpty()) {
        message(text(926));
        return std::nullopt;
    }
    return whole;
}

QString StovesPage::tempFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation)
                           + QStringLiteral("/vestrel-history");
    QDir().mkpath(folder);
    return folder;
}

void StovesPage::openChosen()
{
    const QList<int> rows = chosenRows();
    const Record* r = rows.size() == 1 ? timeline_->recordAt(rows.first()) : nullptr;
    if (!r)
        return;
    if (r->kind == QLatin1String(kind::recording)) {
        // Recordings keep their summary and their path only.
        if (!QFileInfo(r->fileName).isFile()) {
            message(text(927).arg(QDir::toNativeSeparators(r->fileName)));
            return;
        }
        message(QString());
        if (host_.openRecording)
            host_.openRecording(r->fileName);
        return;
    }
    if (r->kind == QLatin1String(kind::backup)) {
        const std::optional<Record> whole = store() ? store()->record(r->uuid) : std::nullopt;
        if (!whole)
            return;
        auto* viewer = new BackupViewer(*whole, shell_.mainWindow());
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        viewer->open();
        return;
    }
    if (r->kind != QLatin1String(kind::visit))
        return;
    const std::optional<Record> whole = chosenWithFile(*r);
    if (!whole)
        return;
    // The report goes to a file of its own name (the record's UUID: nothing typed by a
    // person becomes part of a path), which the desktop's viewer opens.
    const QString path = tempFolder() + QLatin1Char('/') + whole->uuid.toString(QUuid::WithoutBraces)
                         + QStringLiteral(".pdf");
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(whole->file) != whole->file.size() || !f.commit()) {
        message(text(930).arg(f.errorString()));
        return;
    }
    message(QString());
    if (host_.openUrl)
        host_.openUrl(QUrl::fromLocalFile(path));
}

void StovesPage::saveChosen()
{
    const QList<int> rows = chosenRows();
    const Record* r = rows.size() == 1 ? timeline_->recordAt(rows.first()) : nullptr;
    if (!r)
        return;
    const std::optional<Record> whole = chosenWithFile(*r);
    if (!whole)
        return;
    // The proposed name is the kept file's own, without any folder it may name.
    const QString name = QFileInfo(whole->fileName).fileName();
    const QString path = prompts().saveFileName(shell_.mainWindow(), text(911), name, QString());
    if (path.isEmpty())
        return;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(whole->file) != whole->file.size() || !f.commit()) {
        message(text(930).arg(f.errorString()));
        return;
    }
    message(QString());
}

void StovesPage::writeChosen()
{
    const QList<int> rows = chosenRows();
    const Record* r = rows.size() == 1 ? timeline_->recordAt(rows.first()) : nullptr;
    if (!r || r->kind != QLatin1String(kind::backup) || !host_.writeBackup)
        return;
    const std::optional<Record> whole = chosenWithFile(*r);
    if (!whole)
        return;
    message(QString());
    comparison_ = host_.writeBackup(whole->file, whole->fileName);
}

void StovesPage::assignChosen()
{
    Store* s = store();
    if (!s || !timeline_->unassignedShown())
        return;
    QList<QUuid> uuids;
    for (int row : chosenRows())
        if (const Record* r = timeline_->recordAt(row))
            uuids << r->uuid;
    const QString serial = form_.assignSerialEdit->text().trimmed();
    QString model = form_.assignModelCombo->currentData().toString();
    if (uuids.isEmpty() || serial.isEmpty() || model.isEmpty()) {
        message(text(928));
        return;
    }
    // The same serial number known with another model: which stove is meant?
    const QStringList known = s->modelsOf(serial);
    if (!known.isEmpty() && !known.contains(model)) {
        const QStringList offered = known + QStringList{model};
        const int chosen = prompts().choose(shell_.mainWindow(), text(917).arg(serial.left(60)), offered);
        if (chosen < 0 || chosen >= offered.size())
            return;
        model = offered[chosen];
    }
    if (!s->assign(uuids, serial, model)) {
        message(text(931).arg(s->lastError()));
        return;
    }
    form_.assignSerialEdit->clear();
    showUnassigned();
    message(text(929).arg(uuids.size()).arg(serial.left(60), model));
}

} // namespace vestrel::history

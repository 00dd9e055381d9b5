#include "parameters/parametertools.h"
#include "parameters/progress.h"

#include "board/commands.h"
#include "board/link.h"
#include "board/schedules.h"
#include "common/shell.h"
#include "parameters/boardparameters.h"
#include "parameters/boardvalues.h"
#include "parameters/comparedialog.h"
#include "parameters/historydialog.h"
#include "parameters/journal.h"
#include "parameters/parameterfile.h"
#include "parameters/parameterpages.h"
#include "parameters/parametertable.h"
#include "common/prompts.h"
#include "common/waitcursor.h"
#include "parameters/parametersform.h"
#include "parameters/reasonfield.h"
#include "parameters/search.h"
#include "base/programstate.h"
#include "base/settingskeys.h"
#include "base/texts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHBoxLayout>
#include <QCompleter>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QRadioButton>
#include <QSet>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolButton>

#include <cstring>

namespace vestrel {

namespace {

// Far beyond any parameter file (80 short lines); a bigger file is no parameter file.
constexpr qint64 largestParameterFile = 64 * 1024;

QString prmFilter() { return QStringLiteral("%1 %2").arg(text(90), QStringLiteral("(*.prm)")); }

} // namespace

bool showRowWritten(ParameterPages& pages, int model, int row, const RowWriteResult& w, const char* result)
{
    if (w.ok) {
        const ParameterDefinition& d = *parameterAt(model, row);
        pages.putBoardValue(row, boxValueFromBoard(d, activeVariant(d), w.raw));
        return true;
    }
    if (std::strcmp(result, journal::failed) == 0) {
        QDoubleSpinBox* box = pages.valueBox(row);
        const QSignalBlocker blocker(box);
        box->setSpecialValueText(QString());
        box->clear();
    }
    return false;
}

ParameterTools::ParameterTools(Shell& shell, ParameterPages& pages, ParametersForm& form, QObject* parent)
    : QObject(parent), shell_(shell), pages_(pages), form_(form)
{
    QWidget* page = form_.page;
    historyButton_ = new QToolButton(page);
    historyButton_->setObjectName(QStringLiteral("historyButton"));
    compareButton_ = new QToolButton(page);
    compareButton_->setObjectName(QStringLiteral("compareButton"));
    for (QToolButton* b : {historyButton_, compareButton_}) {
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::TabFocus);
        b->setMinimumHeight(40);
    }
    offlineLabel_ = new QLabel(page);
    offlineLabel_->setObjectName(QStringLiteral("offlineLabel"));
    offlineLabel_->setStyleSheet(QStringLiteral("color: rgb(255, 179, 0); font-weight: bold;"));
    offlineLabel_->hide();
    search_ = new QLineEdit(page);
    search_->setObjectName(QStringLiteral("parameterSearch"));
    search_->setClearButtonEnabled(true);
    search_->setMinimumWidth(150);
    searchList_ = new QStandardItemModel(this);
    completer_ = new QCompleter(searchList_, this);
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    completer_->setFilterMode(Qt::MatchContains);
    completer_->setCompletionMode(QCompleter::PopupCompletion);
    completer_->setMaxVisibleItems(12);
    completer_->popup()->setStyleSheet(QStringLiteral(
        "QAbstractItemView { background-color: rgb(20, 20, 30); color: rgba(173, 173, 239, 255);"
        " selection-background-color: rgb(60, 60, 110); selection-color: rgb(255, 179, 0); }"));
    search_->setCompleter(completer_);
    // Choosing an entry (click or Enter) shows its row; the list's own text goes back
    // into the field, which is then cleared for the next search.
    connect(completer_, qOverload<const QModelIndex&>(&QCompleter::activated), this,
        [this](const QModelIndex& index) {
        const int position = index.data(Qt::UserRole).toInt();
        QMetaObject::invokeMethod(
            this, [this, position] { chooseRow(position); }, Qt::QueuedConnection);
    });

    QHBoxLayout* bar = form_.buttonBar;
    int at = bar->indexOf(form_.readFromFile) + 1;
    bar->insertWidget(at++, compareButton_);
    bar->insertWidget(at++, historyButton_);
    bar->insertSpacing(at++, 10);
    bar->insertWidget(at++, search_);
    // Tab as the bar reads: after the file buttons, Compare, History, then the search.
    QWidget::setTabOrder(form_.readFromFile, compareButton_);
    QWidget::setTabOrder(compareButton_, historyButton_);
    QWidget::setTabOrder(historyButton_, search_);
    bar->insertWidget(at++, offlineLabel_);
    reason_ = new ReasonField(page);
    bar->insertSpacing(at++, 10);
    bar->insertWidget(at++, reason_);
    connect(historyButton_, &QToolButton::clicked, this, &ParameterTools::openHistory);
    connect(compareButton_, &QToolButton::clicked, this, &ParameterTools::compare);
    page->installEventFilter(this);
    applyTexts();
    refresh();
}

void ParameterTools::applyTexts()
{
    historyButton_->setText(text(410));
    historyButton_->setToolTip(text(413));
    compareButton_->setText(text(411));
    compareButton_->setToolTip(text(434));
    search_->setPlaceholderText(text(412));
    reason_->applyTexts();
    offlineLabel_->setText(QStringLiteral("%1: %2").arg(text(459).toUpper(), modelName(pages_.model())));
    // The window re-labels the rows only for an identified board; offline pages follow
    // the language here.
    if (offline_)
        pages_.applyTexts(1);
    rebuildSearchList();
}

void ParameterTools::refresh()
{
    const bool pages = pages_.model() != NoModel;
    compareButton_->setEnabled(pages);
    search_->setEnabled(pages);
    rebuildSearchList();
}

void ParameterTools::rebuildSearchList()
{
    searchList_->clear();
    const int model = pages_.model();
    const QFontMetrics metrics(completer_->popup()->font());
    int widest = 0;
    for (int i = 0; i < parameterCount(model); ++i) {
        auto* item = new QStandardItem(searchEntry(model, i));
        item->setData(i, Qt::UserRole);
        searchList_->appendRow(item);
        widest = qMax(widest, metrics.horizontalAdvance(item->text()));
    }
    // The list is as wide as its longest entry, not as the narrow field.
    completer_->popup()->setMinimumWidth(widest + 40);
}

void ParameterTools::chooseRow(int position)
{
    search_->clear();
    // The list was a window of its own: the focus goes back to the main window's box.
    if (QWidget* window = search_->window())
        window->activateWindow();
    pages_.showRow(position);
    // Closing the list gives the field its focus back; the box takes it after that.
    if (QDoubleSpinBox* box = pages_.valueBox(position))
        QTimer::singleShot(0, box, [box] { box->setFocus(Qt::OtherFocusReason); });
    // The row's name lights up for a moment, so the eye finds it on the page.
    if (QLabel* name = pages_.nameLabel(position)) {
        name->setStyleSheet(QStringLiteral("color: rgb(255, 179, 0);"));
        QTimer::singleShot(2500, name, [name] { name->setStyleSheet(QString()); });
    }
}

// History

void ParameterTools::openHistory()
{
    const int model = pages_.model() ? pages_.model() : modelType.load();
    if (history_)
        history_->close();
    history_ = new HistoryDialog(journalPath(), model ? modelName(model) : QString(), shell_.mainWindow());
    history_->setAttribute(Qt::WA_DeleteOnClose);
    connect(history_, &HistoryDialog::revertRequested, this, &ParameterTools::revert);
    history_->open();
}

// Compare

bool ParameterTools::holdsBoardValue(int i) const
{
    const ParameterDefinition* d = parameterAt(pages_.model(), i);
    if (!d || !pages_.hasValue(i) || pages_.isMarked(i))
        return false;
    const std::optional<int> board = sessionBoardValues().value(d->kind, d->commandNumber);
    return board
           && shownTextFromBoard(pages_.model(), i, *board)
                  == shownText(pages_.model(), i, pages_.valueBox(i)->value());
}

void ParameterTools::compare()
{
    const int model = pages_.model();
    if (model == NoModel)
        return;
    Prompts& prompts = pages_.prompts();
    QWidget* window = shell_.mainWindow();
    const QString start = settings::readText(settings::paramsFileName,
        defaultParameterFileName(model, false));
    const QString path = prompts.openFileName(window, text(434), start, prmFilter());
    if (path.isEmpty())
        return;

    // A device or a pipe is no parameter file (and opening a pipe could wait forever).
    const QFileInfo info(path);
    if (info.exists() && (!info.isFile() || info.size() > largestParameterFile)) {
        prompts.report(window, Prompts::Critical, text(3), QStringLiteral("%1\n%2").arg(text(455), path));
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        prompts.report(window, Prompts::Information, QStringLiteral("Vestrel"),
            QStringLiteral("%1 %2").arg(text(27), path));
        return;
    }
    const QByteArray content = file.read(largestParameterFile);
    file.close();
    showComparison(content, path, nullptr);
}

void ParameterTools::compareBoardWith(const QByteArray& content, const QString& name, const RowValues& board)
{
    if (pages_.model() == NoModel || offline_)
        return;
    showComparison(content, name, &board);
}

void ParameterTools::showComparison(const QByteArray& content, const QString& path, const RowValues* board)
{
    const int model = pages_.model();
    Prompts& prompts = pages_.prompts();
    QWidget* window = shell_.mainWindow();
    const ParameterFile parsed = parseParameterFile(content);
    if (!fitsModel(parsed, model)) {
        prompts.report(window, Prompts::Critical, text(3), text(100));
        return;
    }
    const RowValues inFile = fileValuesForRows(model, parsed);

    // The page's values as they are: the comparison never changes a box. With a board,
    // only rows that hold no value are read, into the comparison alone.
    const int n = parameterCount(model);
    RowValues onPage(n, std::nullopt);
    QList<int> toRead;
    bool pageNotTheBoards = false; // a compared row holds a value loaded or typed
    for (int i = 0; i < n; ++i) {
        if (board) {
            if (i < board->size() && board->at(i))
                onPage[i] = board->at(i);
            else
                toRead << i;
        } else if (pages_.hasValue(i)) {
            onPage[i] = pages_.valueBox(i)->value();
            pageNotTheBoards = pageNotTheBoards || (!offline_ && inFile[i] && !holdsBoardValue(i));
        } else if (!offline_) {
            toRead << i;
        }
    }
    QSet<int> readNow;
    if (!toRead.isEmpty()) {
        const RowReading reading = readRowsFromBoard(window, model, toRead, text(435));
        for (int i : toRead) {
            if (!reading.values[i])
                continue; // not read: shown as such, never as the board's value
            onPage[i] = reading.values[i];
            readNow.insert(i);
        }
    }

    compared_ = compareRows(model, onPage, inFile);
    for (CompareRow& r : compared_)
        r.readFromBoard = board ? onPage[r.position].has_value() : readNow.contains(r.position);
    // Writing the differences makes the board hold the file's values only where the page
    // column is the board's: with other values on the page it would leave rows that the
    // table shows as equal different on the board.
    const CompareDialog::Writing writing = offline_           ? CompareDialog::Writing::NoBoard
                                           : pageNotTheBoards ? CompareDialog::Writing::PageNotTheBoards
                                                              : CompareDialog::Writing::Offered;
    if (compare_)
        compare_->close();
    compare_ = new CompareDialog(model, compared_, path, unusedLines(model, content), writing, window);
    compare_->setAttribute(Qt::WA_DeleteOnClose);
    connect(compare_, &CompareDialog::takeRequested, this, &ParameterTools::takeFileValues);
    connect(compare_, &CompareDialog::writeRequested, this, &ParameterTools::writeDifferences);
    compare_->open();
}

void ParameterTools::takeFileValues()
{
    for (const CompareRow& r : compared_) {
        if (!r.differs)
            continue;
        QDoubleSpinBox* box = pages_.valueBox(r.position);
        box->setValue(*r.file);
        pages_.userInsertText(box); // an edit, to be written with Set or Set all
    }
    if (compare_)
        compare_->close();
}

void ParameterTools::writeDifferences()
{
    const int model = pages_.model();
    if (offline_ || model == NoModel)
        return;
    QList<CompareRow> rows;
    for (const CompareRow& r : compared_)
        if (r.differs)
            rows << r;
    if (compare_)
        compare_->close();
    if (rows.isEmpty())
        return;

    QWidget* window = shell_.mainWindow();
    ChangeLog& log = pages_.changeLog();
    QList<RowWrite> writes;
    for (const CompareRow& r : rows)
        writes.append({r.position, *r.file});
    bool allWritten;
    int written = 0;
    WaitCursor cursor;
    {
        vestrel::ParameterProgress progress(window, text(446), int(writes.size()));
        allWritten = writeRows(
            model, writes,
            [&](int done, int) {
            progress.setValue(done);
            return !progress.wasCanceled();
            },
            [&](const RowWrite& row, const RowWriteResult& w, const char* result) {
            const int i = row.position;
            log.row(journal::compare, model, i, w.before, w.raw, result);
            if (showRowWritten(pages_, model, i, w, result))
                ++written;
        });
        pages_.refreshFactoryMarks();
        progress.setValue(int(writes.size()));
    }
    cursor.restore();
    if (linkLost()) {
        // The device went away: the pass ended there (the journal says which rows were
        // written, failed or not sent), and nothing is stored on a board that may come
        // back as another one.
        pages_.prompts().report(window, Prompts::Warning, text(3), text(482).arg(written).arg(writes.size()));
        return;
    }
    WaitCursor storing;
    const bool stored = storeParameters(schedules::storeOnRequest);
    storing.restore();
    pages_.prompts().report(window, allWritten && stored ? Prompts::Information : Prompts::Warning, text(3),
        QStringLiteral("%1\n%2").arg(text(allWritten ? 447 : 99), text(stored ? 84 : 66)));
}

// Backups

bool ParameterTools::beforeWipe(Wipe wipe)
{
    const bool goOn = offerBackup(shell_, pages_.prompts(), wipe, pages_.model(), &wipeModel_);
    // A wipe started before any board page knows the model only from the backup's question.
    pages_.changeLog().setUnidentifiedModel(wipeModel_);
    return goOn;
}

// Offline pages

bool ParameterTools::offerOffline()
{
    if (pages_.model() != NoModel && !offline_)
        return false;
    if (offline_)
        return true; // the offline pages are there already
    Prompts& prompts = pages_.prompts();
    QWidget* window = shell_.mainWindow();
    const ModelType offered[] = {Solis, Unda, VentoDuct};
    QStringList models;
    for (ModelType m : offered)
        models << modelName(m);
    const int chosen = prompts.choose(window, text(457), models);
    if (chosen < 0 || chosen >= models.size())
        return false;
    // Nothing may reach a board from here on: the port is closed, and the pages are
    // built without the build's board read (it finds the port closed and sends nothing).
    if (shell_.isConnected())
        shell_.closeBoardPort();
    offline_ = true;
    pages_.build(offered[chosen]);
    applyOffline();
    refresh();
    return true;
}

void ParameterTools::applyOffline()
{
    const int n = parameterCount(pages_.model());
    // Without a board the rows' Show and Set are not just greyed but gone.
    for (int i = 0; i < n; ++i) {
        pages_.showButton(i)->setEnabled(!offline_);
        pages_.setButton(i)->setEnabled(!offline_);
        pages_.showButton(i)->setVisible(!offline_);
        pages_.setButton(i)->setVisible(!offline_);
    }
    for (QRadioButton* bank : pages_.bankButtons())
        bank->setEnabled(!offline_);
    for (QToolButton* b : {form_.memoButton, form_.viewAllButton, form_.setAllButton})
        b->setEnabled(!offline_);
    applyTexts();
    offlineLabel_->setVisible(offline_);
}

void ParameterTools::boardIdentified(int model)
{
    if (offline_ && model == pages_.model()) {
        offline_ = false;
        applyOffline();
    }
}

bool ParameterTools::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == form_.page && event->type() == QEvent::Show)
        refresh();
    return QObject::eventFilter(watched, event);
}

} // namespace vestrel

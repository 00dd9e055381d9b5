// One command on one board, inside the tool: the port opened, the board identified, the
// command run, its end reported (text or one JSON object) and every change journalled.
// The commands live in a file per family (parameters, status, test, firmware); this is
// what they share, among it the one safety net of the jobs that overwrite the board's
// parameters (params write, reset, flash): the backup before anything is written.
#pragma once

#include "base/boardnames.h"
#include "base/programstate.h"
#include "base/settingskeys.h"
#include "cli/arguments.h"
#include "parameters/boardparameters.h"
#include "parameters/changejournal.h"
#include "parameters/compare.h"
#include "parameters/parameterfile.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vestrel::cli {

class Output;

// How often the waiting parts look at an interrupt.
constexpr int interruptCheckMs = 100;
// How long an open of a network serial line that the server refused is tried again,
// and the pause between tries.
constexpr int netLineRetryMs = 2000;
constexpr int netLineRetryPauseMs = 250;

// "PG12 (name)" of a row; its key alone; the first few rows of a list by key, then how
// many more.
QString rowText(int modelType, int position);
QString keyOf(int modelType, int position);
QString someRows(int modelType, const QList<int>& rows);

class BoardJob {
public:
    BoardJob(const Request& request, const QString& port, Output& out, QString password);
    int run();

private:
    // A folder missing for the file the command writes: made when the folder it goes
    // in exists (a mistyped path is no tree of folders).
    int prepareFolderOf(const QString& path);
    int openPort();
    // The port as given, with the device it stands for when that is another name.
    QString where() const;
    int identify();
    int fail(int status, const QString& message);
    int finish(int status);
    BeforeRow rowProgress(const QString& label, int total);
    ChangeJournal& journal();

    // The parameters backed up (unless --no-backup or the board did not say who it is), then, unless interrupted, `write`
    // given the rows the backup read (empty without one). `without` is the verb of the
    // hint how to go on without a backup ("writes", "resets", "updates"). What `write`
    // sends it journals and stores itself; a status other than Done means nothing was
    // written.
    int backUpThenWrite(const QString& without, const std::function<int(const RowValues& onBoard)>& write);
    // How every pass of writes ends (params write, whole or by rows, and params set):
    // the store when `store`, also after a failure or an interrupt; then the status, rows
    // the board did not confirm first, then an interruption, then the store. The rows not
    // sent are journalled by the pass. After a lost link nothing is stored: the board
    // that comes back may not be the one written to.
    int writesEnded(const QList<int>& failed, bool stopped, int written, int asked, bool store);
    bool writeRowPass(const QList<RowWrite>& rows,
        const std::function<const char*(const RowWriteResult&)>& actionOf, const QString& suffix,
        QList<int>* failed, QJsonArray* done);

    int identifyCommand();
    // parameters (paramsjob.cpp)
    int paramsRead();
    int paramsDiff();
    int paramsWrite();
    int paramsGet();
    int paramsSet();
    int reset();
    std::optional<ParameterFile> readFile(int* status);
    int writeDifferences(const RowValues& board, const RowValues& file);
    int writeAll(const RowValues& file);
    // status (statusjob.cpp)
    int status();
    // test auto, test set (testjob.cpp)
    int testAuto();
    int testSet();
    // flash (flashjob.cpp)
    int flash();
    int update();
    int checkImageFirst();

    const Request& r_;
    QString port_;
    Output& out_;
    QString password_;
    int portNumber_ = 0;
    QString device_;
    int speed_ = settings::defaultBaudRate;
    int delay_ = settings::defaultDelay;
    BoardIdentity id_;
    int model_ = NoModel;
    QJsonObject json_;
    std::unique_ptr<ChangeJournal> journal_;
    QString journalError_; // a journal line that could not be written: the command fails
    QByteArray fileBytes_;
};

} // namespace vestrel::cli

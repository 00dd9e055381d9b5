/*
 * Builds the table of callbacks through which the service visit drives the window. Each lambda
 * chains calls on the board connection, parameter tools, recorder or polling thread and reports
 * the outcome. They capture these objects by reference, so the objects must outlive the returned
 * host.
 */
#include "shell/servicehost.h"

#include "base/programstate.h"
#include "board/serialthread.h"
#include "common/shell.h"
#include "monitor/recorder.h"
#include "parameters/parametertools.h"
#include "shell/connection.h"

#include <QDesktopServices>

using namespace vestrel;

ServiceHost serviceHost(Shell& shell, BoardConnection& connection, ParameterTools& tools, Recorder& recorder)
{
    SerialThread& thread = shell.pollingThread();
    ServiceHost host;
    host.identify = [&shell, &connection] {
        // A fresh answer from the board on the line; its pages are built the first time.
        int page = Shell::Parameters;
        if (shell.pagesBuilt())
            connection.identifyBoard(page);
        else
            connection.enterBoardPage(page);
        // The calls above may turn page into Home; that, or no known model, counts as not
        // identified.
        return page != Shell::Home && modelType.load() != NoModel;
    };
    host.openParametersPage = [&shell, &connection, &thread] {
        int page = Shell::Parameters;
        connection.enterBoardPage(page);
        thread.setMode(SerialThread::KeepClear);
        shell.showPage(Shell::Page(page));
    };
    host.compareWithFile = [&tools]() -> QObject* {
        tools.compare();
        return tools.compareDialog();
    };
    host.startRecording = [&thread, &recorder](const QString& path, int seconds) {
        // Polling is set going before the recorder starts. When that fails, only the mode goes
        // back to Idle; the thread itself is not stopped here.
        thread.setMode(SerialThread::StatusPolling);
        thread.start();
        if (recorder.startTo(path, seconds))
            return true;
        recorder.stop(); // nothing could be written: no recording runs
        thread.setMode(SerialThread::Idle);
        return false;
    };
    host.stopRecording = [&thread, &recorder] {
        recorder.stop();
        thread.setMode(SerialThread::Idle);
    };
    host.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return host;
}

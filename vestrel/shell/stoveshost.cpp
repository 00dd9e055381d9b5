#include "shell/stoveshost.h"

#include "base/programstate.h"
#include "base/texts.h"
#include "board/serialthread.h"
#include "common/inputblock.h"
#include "common/prompts.h"
#include "common/shell.h"
#include "graphs/graphpage.h"
#include "parameters/parameterfile.h"
#include "parameters/parameterpages.h"
#include "parameters/parametertable.h"
#include "parameters/parametertools.h"
#include "parameters/safetynet.h"
#include "shell/connection.h"

#include <QDesktopServices>

using namespace vestrel;

history::StovesHost stovesHost(Shell& shell, BoardConnection& connection, ParameterPages& pages,
    ParameterTools& tools, GraphPage& graphs)
{
    history::StovesHost host;
    host.openRecording = [&graphs](const QString& path) { graphs.openRecording(path); };
    host.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    host.writeBackup = [&shell, &connection, &pages, &tools](const QByteArray& prm,
                           const QString& name) -> QObject* {
        // The parameters page of the board on the line, identified now.
        int page = Shell::Parameters;
        connection.enterBoardPage(page);
        shell.pollingThread().setMode(SerialThread::KeepClear);
        shell.showPage(Shell::Page(page));
        const int model = pages.model();
        if (page == Shell::Home || model == NoModel || tools.isOffline())
            return nullptr;
        const ParameterFile file = parseParameterFile(prm);
        if (!fitsModel(file, model)) {
            pages.prompts().report(shell.mainWindow(), Prompts::Critical, text(3),
                text(932).arg(file.models.value(0), modelName(model)));
            return nullptr;
        }
        // The safety net: a backup of the board first (its reading is the board's side of
        // the comparison), then the differences, written and journalled on request. As
        // for a wipe, the windows take no input meanwhile (but its own questions and
        // progress windows) and the polling thread stays off the port.
        const UserInputBlock block;
        const SerialThread::IdleScope idle(shell.pollingThread());
        RowValues board;
        if (!offerBackup(shell, pages.prompts(), Wipe::SetAllFromFile, model, nullptr, &board))
            return nullptr;
        tools.compareBoardWith(prm, name, board);
        return tools.compareDialog();
    };
    return host;
}

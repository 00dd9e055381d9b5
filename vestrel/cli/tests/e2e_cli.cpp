// vestrel-cli against simulated boards of the three models, several at once: the
// parameter file it reads is the window's save of the same board, the writes it makes
// are exactly the ones asked for and journalled, the automatic test leaves the outputs
// off also when interrupted, the status and its recording, the administrator's jobs and
// their refusals, and bad input refused before anything reaches a board.
#include "e2e_cli.h"

void CliE2E::initTestCase() { paramtest::setUpProgram(); }

void CliE2E::init()
{
    home = std::make_unique<TempHome>();
    QVERIFY(QDir().mkpath(QStringLiteral("lang"))); // the tool works in this folder
    sessionBoardValues().clear();
}

void CliE2E::cleanup()
{
    sims.clear();
    home.reset();
    modelType = NoModel;
}

QTEST_MAIN(CliE2E)

// vestrel-cli test auto: each model's sequence, and an interrupt that still leaves every
// output off.
#include "e2e_cli.h"

// test auto sends each model's sequence once, between test mode on and off with every
// output off around it; interrupted, it still ends with every output off.
void CliE2E::testAutoSequenceAndInterrupt()
{
    boardsUp(models);
    const QList<QList<QByteArray>> expected{
        {"TESTON\r", "OUTOFF\r", "RESISTENCEON\r", "RESISTENCEOFF\r", "EFUMI100\r", "EFUMI200\r",
            "EFUMI300\r", "EFUMI000\r", "COCLEAON\r", "COCLEAOFF\r", "VVENT20\r", "VVENT50\r", "VENT1ON\r",
            "VVENT00\r", "LEDG\r", "LEDR\r", "LEDGR\r", "LEDOFF\r", "OUTOFF\r", "TESTOFF\r"},
        {"TESTON\r", "OUT10000\r", "OUT00001\r", "OUT00000\r", "OUT05100\r", "OUT05200\r", "OUT05300\r",
            "OUT05000\r", "OUT01001\r", "OUT01000\r", "OUT06020\r", "OUT06050\r", "OUT06100\r", "OUT06000\r",
            "OUT03001\r", "OUT03000\r", "OUT04001\r", "OUT04000\r", "OUT07001\r", "OUT07000\r", "OUT10000\r",
            "TESTOFF\r"},
        {"TESTON\r", "OUT10000\r", "OUT00001\r", "OUT00000\r", "OUT05020\r", "OUT05050\r", "OUT05100\r",
            "OUT05000\r", "OUT01001\r", "OUT01000\r", "OUT06020\r", "OUT06050\r", "OUT06100\r", "OUT06000\r",
            "OUT03020\r", "OUT03050\r", "OUT03100\r", "OUT03000\r", "OUT04020\r", "OUT04050\r", "OUT04100\r",
            "OUT04000\r", "OUT07001\r", "OUT07000\r", "OUT10000\r", "TESTOFF\r"},
    };
    const Run r = cli({"--port", allPorts, "test", "auto"});
    QCOMPARE(r.status, 0);
    for (int b = 0; b < 3; ++b) {
        QList<QByteArray> got = sent(b);
        QCOMPARE(got.takeFirst(), QByteArray("MODELLO\r"));
        QCOMPARE(paramtest::collapse(got), paramtest::collapse(expected[b]));
        QCOMPARE(got.size(), expected[b].size()); // every value once
    }
    QCOMPARE(r.lines().size(), 16 + 18 + 22 + 3); // a line per value and one at the end per board

    // Interrupted (a signal to the program only): each board ends with its outputs off.
    QList<qsizetype> from;
    for (auto& s : sims)
        from << s->commands().size();
    QProcess p;
    p.setWorkingDirectory(home->path());
    p.start(testing::binDir() + QStringLiteral("/vestrel-cli"),
        {"--speed", "19200", "--delay", "10", "--port", allPorts, "test", "auto"});
    QVERIFY(p.waitForStarted());
    for (int b = 0; b < 3; ++b)
        QTRY_VERIFY_WITH_TIMEOUT(sent(b, from[b]).size() >= 5, 30000); // a few values in
    ::kill(pid_t(p.processId()), SIGINT);
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 4);
    auto endedEarlyAllOff = [&](int b) {
        const QList<QByteArray> got = sent(b, from[b]);
        QCOMPARE(got.last(), QByteArray("TESTOFF\r"));
        QVERIFY(got.size() < expected[b].size()); // it ended early
        const QMap<QString, QString> state = sims[b]->state();
        QCOMPARE(state.value("mode"), QStringLiteral("service"));
        for (auto it = state.cbegin(); it != state.cend(); ++it)
            if (it.key().startsWith("out."))
                QVERIFY2(it.value() == "0", qPrintable(models[b] + " " + it.key() + "=" + it.value()));
    };
    for (int b = 0; b < 3; ++b)
        endedEarlyAllOff(b);

    // Side by side, each board alone: its results piped into a program that stops
    // reading after two lines; a closed terminal (SIGHUP); a board that stops answering
    // partway, then Ctrl-C. The first two end as interrupted with the board put back;
    // the third does not claim so.
    for (int b = 0; b < 3; ++b)
        from[b] = sims[b]->commands().size();
    QProcess piped;
    piped.setWorkingDirectory(home->path());
    piped.start("bash", {"-c", "\"$0\" \"$@\" | head -n 2 >/dev/null; exit ${PIPESTATUS[0]}",
                            testing::binDir() + "/vestrel-cli", "--speed", "19200", "--delay", "10", "--port",
                            "COM1", "test", "auto"});
    auto hungUp = start({"--port", "COM2", "test", "auto"});
    auto silent = start({"--port", "COM3", "test", "auto"});
    QTRY_VERIFY_WITH_TIMEOUT(sent(1, from[1]).size() >= 5, 30000);
    ::kill(pid_t(hungUp->processId()), SIGHUP);
    QTRY_VERIFY_WITH_TIMEOUT(sent(2, from[2]).size() >= 5, 30000);
    sims[2]->setSilent(true);
    QByteArray silentOut;
    QTRY_VERIFY_WITH_TIMEOUT((silentOut += silent->readAllStandardOutput()).contains("no answer"), 30000);
    ::kill(pid_t(silent->processId()), SIGINT);
    QCOMPARE(finish(piped).status, 4);
    endedEarlyAllOff(0);
    const Run hangUpRun = finish(*hungUp);
    QCOMPARE(hangUpRun.status, 4);
    endedEarlyAllOff(1);
    const Run silentRun = finish(*silent);
    QCOMPARE(silentRun.status, 4);
    QVERIFY2(silentRun.err.contains("interrupted: the board did not confirm the end of the test mode"),
        silentRun.err.constData());
    QVERIFY(!silentRun.err.contains("test mode left"));

    // A reader gone before the answer is printed: the answer did not reach it.
    QProcess unread;
    unread.setWorkingDirectory(home->path());
    unread.start("bash",
        {"-c", "\"$0\" \"$@\" | true; exit ${PIPESTATUS[0]}", testing::binDir() + "/vestrel-cli", "--speed",
            "19200", "--delay", "10", "--port", "COM1", "identify"});
    QCOMPARE(finish(unread).status, 4);
}

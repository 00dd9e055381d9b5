// vestrel-cli status and its recording, directly and through a network serial server.
#include "e2e_cli.h"

// Status of three boards and a silent fourth: one pass decoded per board, a recording
// in the window's format, and for the silent board a clear failure of its own.
void CliE2E::statusRecordingAndASilentBoard()
{
    boardsUp(models);
    sims.push_back(std::make_unique<SimBoard>(QStringLiteral("UNDA"), QStringList{"--silent"}));
    QVERIFY(sims.back()->start(3));

    const Run id = cli({"--port", allPorts + ",COM4", "identify"});
    QCOMPARE(id.status, 3);
    QCOMPARE(id.lines().size(), 3);
    for (int b = 0; b < 3; ++b)
        QVERIFY(id.out.contains(QStringLiteral("COM%1: %2 firmware 1.23 revision 12/03/13\n")
                                    .arg(b + 1)
                                    .arg(modelName(paramtest::modelOf(models[b])).toUpper())
                                    .toLatin1()));
    QVERIFY2(id.err.contains("COM4: no board answers"), id.err.constData());

    // Without --port: the port the window uses, also when it was chosen as an adapter
    // by its own name (the UNDA board's, not the one at COM1's device).
    settings::write(settings::com, 0);
    settings::write(settings::comDevice, sims[1]->ptyPath());
    const Run stored = cli({"--json", "identify"});
    QCOMPARE(stored.status, 0);
    const QJsonObject storedBoard = QJsonDocument::fromJson(stored.out).object();
    QCOMPARE(storedBoard["model"].toString(), QStringLiteral("UNDA"));
    QCOMPARE(storedBoard["device"].toString(), sims[1]->ptyPath());
    sims[1]->setSilent(true);
    const Run gone = cli({"identify"});
    QCOMPARE(gone.status, 3);
    QVERIFY2(gone.err.contains(sims[1]->ptyPath().toUtf8()), gone.err.constData());
    sims[1]->setSilent(false);

    const Run once = cli({"--port", allPorts, "--json", "status", "--once"});
    QCOMPARE(once.status, 0);
    QCOMPARE(once.lines().size(), 6); // a pass and the result of each board
    for (const QByteArray& l : once.lines()) {
        const QJsonObject o = QJsonDocument::fromJson(l).object();
        if (!o.contains("status") || !o["status"].isObject())
            continue;
        const int m = paramtest::modelOf(models[o["port"].toString().mid(3).toInt() - 1]);
        QCOMPARE(o["status"].toObject().size(), recordColumns(m).size());
        QVERIFY(!o["status"].toObject().value(text(122)).toString().isEmpty()); // smoke temperature
    }

    // The recording's folder is made when missing (one level: a mistyped path is no
    // tree of folders).
    const Run deep = cli({"--port", "COM1", "status", "--record", "no/such/rec.csv", "--duration", "4"});
    QCOMPARE(deep.status, 4);
    QVERIFY(!QFile::exists("no"));
    const Run rec = cli(
        {"--port", allPorts, "status", "--record", "rec/{port}.csv", "--duration", "4", "--interval", "1"});
    QCOMPARE(rec.status, 0);
    for (int b = 0; b < 3; ++b) {
        const int m = paramtest::modelOf(models[b]);
        const QList<QByteArray> lines = readAll(QStringLiteral("rec/COM%1.csv").arg(b + 1)).split('\n');
        QCOMPARE(QString::fromLocal8Bit(lines[0] + "\n" + lines[1] + "\n"), recordHeader(m));
        QVERIFY(lines.size() >= 5); // header, at least three lines, the empty end
        for (int k = 2; k < lines.size() - 1; ++k)
            QCOMPARE(lines[k].count(';') + 1, recordFieldCount(m));
        QVERIFY(!lines[3].split(';').value(1).isEmpty()); // readings, not empty fields
    }

    // Side by side: a run ended by Ctrl-C; a recording whose board stops answering; a
    // recording whose adapter is pulled and comes back with another board of the model
    // behind it. Each ends with status 4 and says why; nothing of the other board is
    // recorded, and it is asked who it is and nothing more.
    sims.push_back(std::make_unique<SimBoard>(QStringLiteral("UNDA")));
    QVERIFY(QDir().mkpath(QStringLiteral("line")));
    sims.back()->followLink(home->path() + QStringLiteral("/line/tty"));
    QVERIFY(sims.back()->start(4));
    auto shown = start({"--port", "COM1", "status"});
    auto silent = start({"--port", "COM2", "status", "--record", "silent.csv", "--interval", "1"});
    auto swapped = start({"--port", "COM5", "status", "--record", "swapped.csv", "--interval", "1"});
    auto dataLines = [](const QString& path) {
        QList<QByteArray> lines = readAll(path).split('\n').mid(2);
        lines.removeAll(QByteArray());
        return lines;
    };
    QTRY_VERIFY_WITH_TIMEOUT(dataLines("swapped.csv").size() >= 2, 20000);
    const QString link = sims[4]->linkPath();
    sims[4] = std::make_unique<SimBoard>(QStringLiteral("UNDA"), QStringList{"--fw-version", "01.24"});
    sims[4]->followLink(link);
    QVERIFY(sims[4]->start(4));
    QTRY_VERIFY_WITH_TIMEOUT(dataLines("silent.csv").size() >= 2, 20000);
    sims[1]->setSilent(true);
    QByteArray shownOut;
    QTRY_VERIFY_WITH_TIMEOUT((shownOut += shown->readAllStandardOutput()).contains("\n\n"), 20000);
    ::kill(pid_t(shown->processId()), SIGINT);
    const Run interrupted = finish(*shown);
    QCOMPARE(interrupted.status, 4);
    QVERIFY2(interrupted.err.contains("interrupted"), interrupted.err.constData());

    QTRY_VERIFY_WITH_TIMEOUT(swapped->state() == QProcess::NotRunning, 30000);
    const Run other = finish(*swapped);
    QCOMPARE(other.status, 4);
    QVERIFY2(other.err.contains("another board answers on COM5: UNDA firmware 1.24 revision 12/03/13, not "
                                "the UNDA firmware 1.23 revision 12/03/13 this run began with"),
        other.err.constData());
    QCOMPARE(sims[4]->commands(), QList<QByteArray>({"MODELLO\r"})); // no reading of it recorded

    // The silent board's lines come empty once its readings are old; Ctrl-C then.
    QTRY_VERIFY_WITH_TIMEOUT(dataLines("silent.csv").last().split(';').value(1).isEmpty(), 60000);
    ::kill(pid_t(silent->processId()), SIGINT);
    const Run stopped = finish(*silent);
    QCOMPARE(stopped.status, 4);
    QVERIFY2(stopped.err.contains("the board stopped answering: "), stopped.err.constData());
    QVERIFY(stopped.err.contains(" lines recorded without an answer"));
}

// A board behind a network serial server (fxproxy serving its terminal as an RFC 2217
// line): the tool reaches it by the line's address; a server nobody runs is named.
void CliE2E::throughANetworkSerialServer()
{
    boardsUp({"UNDA"});
    const int tcpPort = testing::freeTcpPort(), unused = testing::freeTcpPort();
    QVERIFY(tcpPort > 0 && unused > 0 && tcpPort != unused);
    QProcess proxy;
    proxy.setProgram(testing::binDir() + QStringLiteral("/fxproxy"));
    proxy.setArguments({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--rfc2217"),
        QStringLiteral("%1=%2").arg(tcpPort).arg(sims[0]->ptyPath())});
    proxy.start();
    QVERIFY(proxy.waitForStarted(5000) && proxy.waitForReadyRead(5000));
    QVERIFY(proxy.readLine().startsWith("LISTENING "));
    const QString line = QStringLiteral("rfc2217://127.0.0.1:%1").arg(tcpPort);
    const Run id = cli({"--json", "--port", line, "identify"});
    QVERIFY2(id.status == 0, id.err.constData());
    const QJsonObject board = QJsonDocument::fromJson(id.out).object();
    QCOMPARE(board["model"].toString(), QStringLiteral("UNDA"));
    QCOMPARE(board["device"].toString(), line);
    const Run got = cli({"--port", line, "params", "get", "PG1"});
    QVERIFY2(got.status == 0 && got.out.startsWith("PG1"), got.err.constData());
    proxy.terminate();
    QVERIFY(proxy.waitForFinished(5000));

    const Run none = cli({"--port", QStringLiteral("rfc2217://127.0.0.1:%1").arg(unused), "identify"});
    QCOMPARE(none.status, 3);
    QVERIFY2(none.err.contains("network serial server"), none.err.constData());
    const Run nameless = cli({"--port", "rfc2217://:2217", "identify"});
    QCOMPARE(nameless.status, 2);
}

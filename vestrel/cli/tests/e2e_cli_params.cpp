// vestrel-cli's parameter jobs against simulated boards.
#include "e2e_cli.h"

// The parameter jobs on eight boards, several programs at once. Set on a whole row
// and a single-bit row, a write of only the differences, diff and get on the three
// models; meanwhile params read of three others (each file the values its board
// holds, the SOLIS one's byte for byte what the window's View all and save of the
// board then write), a whole file with its backup written into a SOLIS board, and
// one into an UNDA board that stops answering midway.
void CliE2E::parameterJobs()
{
    boardsUp({"SOLIS", "UNDA", "VENTO-DUCT", "SOLIS", "UNDA", "SOLIS", "UNDA", "VENTO-DUCT"});
    const QMap<QString, QString> solisBefore = sims[3]->state();
    QMap<QString, QString> solisWanted = solisBefore, undaWanted = sims[4]->state();
    solisWanted[QStringLiteral("G01")] = QString::number(stateValue(solisBefore, 0, 1) + 1);
    undaWanted[QStringLiteral("G01")] = QString::number(stateValue(undaWanted, 0, 1) + 1);
    writeFile("COM4.prm", fileOfState(Solis, solisWanted));
    writeFile("COM5.prm", fileOfState(Unda, undaWanted));
    const qsizetype fromSolis = sims[3]->commands().size(), fromUnda = sims[4]->commands().size();
    auto reads = start({"--port", "COM6,COM7,COM8", "params", "read", "-o", "{port}-read.prm"});
    auto whole = start({"--port", "COM4", "params", "write", "COM4.prm"});
    auto stopping = start({"--port", "COM5", "params", "write", "COM5.prm", "--no-backup"});

    QList<int> model, bit;
    for (int b = 0; b < 3; ++b) {
        model << paramtest::modelOf(models[b]);
        bit << bitRow(model[b]);
        QVERIFY(bit[b] >= 0);
    }
    auto bitValue = [&](int b) {
        const ParameterDefinition& d = *parameterAt(model[b], bit[b]);
        return (stateValue(sims[b]->state(), d.kind, d.commandNumber) >> d.bitNumber) & 1;
    };

    // params set: the bit's board value read first, only that bit changed.
    std::vector<std::unique_ptr<QProcess>> sets;
    QList<int> boardValueBefore;
    for (int b = 0; b < 3; ++b) {
        const ParameterDefinition& d = *parameterAt(model[b], bit[b]);
        boardValueBefore << stateValue(sims[b]->state(), d.kind, d.commandNumber);
        QStringList args{"--port", QStringLiteral("COM%1").arg(b + 1), "params", "set", "PG2=7",
            QStringLiteral("%1=%2").arg(key(model[b], bit[b])).arg(1 - bitValue(b))};
        if (b == 0) // a reason with a separator, a quote and a line break
            args << "--reason"
                 << "pump; \"seized\"\nreplaced";
        sets.push_back(start(args));
    }
    for (int b = 0; b < 3; ++b) {
        const Run r = finish(*sets[b]);
        QVERIFY2(r.status == 0, r.err.constData());
        QCOMPARE(r.lines().size(), 2);
        QCOMPARE(r.lines()[0], QByteArray("PG2=7"));
        const ParameterDefinition& d = *parameterAt(model[b], bit[b]);
        QCOMPARE(stateValue(sims[b]->state(), d.kind, d.commandNumber),
            boardValueBefore[b] ^ (1 << d.bitNumber));
    }
    for (int b = 0; b < 3; ++b) {
        QStringList actions;
        for (const JournalEntry& e : journal())
            if (e.model == modelTypeName(model[b], false) && e.action != QStringLiteral("set all")) {
                actions << e.action + " " + e.result;
                QCOMPARE(e.reason, b == 0 ? QString("pump; \"seized\" replaced") : QString());
                if (e.action == QStringLiteral("bit"))
                    QVERIFY(!e.before.isEmpty()); // the bit's board value was read first
            }
        QCOMPARE(actions, QStringList({"set written", "bit written"}));
    }

    // params write --only-differences of a file with three rows, two of them new:
    // those rows read, the two written, one store; diff then finds the file's values.
    QList<qsizetype> from;
    QList<QByteArray> oldRows, newRows, header;
    QList<int> pg1;
    for (int b = 0; b < 3; ++b) {
        const QByteArray file = fileOfState(model[b], sims[b]->state());
        auto line = [&](const QString& k) {
            const qsizetype at = file.indexOf("\n" + k.toLatin1() + "=");
            return file.mid(at + 1, file.indexOf('\n', at + 1) - at);
        };
        header << file.left(file.indexOf("\nPG1=") + 1);
        pg1 << stateValue(sims[b]->state(), 0, 1);
        const QByteArray bitKey = key(model[b], bit[b]).toLatin1();
        oldRows << line("PG1") + line(key(model[b], bit[b])) + line("PG3");
        newRows << "PG1=" + QByteArray::number(pg1[b] + 1) + "\n" + bitKey + "="
                       + QByteArray::number(1 - bitValue(b)) + "\n" + line("PG3");
        writeFile(QStringLiteral("COM%1.prm").arg(b + 1), header[b] + newRows[b]);
        from << sims[b]->commands().size();
    }
    const Run write = cli(
        {"--port", allPorts, "params", "write", "{port}.prm", "--only-differences", "--no-backup"});
    QVERIFY2(write.status == 0, write.err.constData());
    for (int b = 0; b < 3; ++b) {
        const QList<QByteArray> got = sent(b, from[b]);
        QList<QByteArray> writes;
        for (const QByteArray& c : got)
            if (c.startsWith("WR"))
                writes << c;
        const ParameterDefinition& d = *parameterAt(model[b], bit[b]);
        QCOMPARE(writes.size(), 2);
        QVERIFY(writes[0].startsWith("WRGENP01"));
        QVERIFY(writes[1].startsWith(
            (d.kind ? "WRTECP" : "WRGENP") + QByteArray::number(d.commandNumber).rightJustified(2, '0')));
        QCOMPARE(count(got, "SAVEPAR"), 1);
        QCOMPARE(stateValue(sims[b]->state(), 0, 1), pg1[b] + 1);
        QCOMPARE(bitValue(b), (boardValueBefore[b] >> d.bitNumber) & 1); // back as it was
        writeFile(QStringLiteral("old-COM%1.prm").arg(b + 1), header[b] + oldRows[b]);
    }
    QStringList compares;
    for (const JournalEntry& e : ownJournal().mid(6)) {
        compares << e.action + " " + e.key.left(2) + " " + e.result;
        QVERIFY(e.before != e.written);
    }
    QCOMPARE(compares.size(), 6);
    QCOMPARE(compares.count("compare PG written") + compares.count("compare PT written"), 6);
    QCOMPARE(cli({"--port", allPorts, "params", "diff", "{port}.prm"}).status, 0);
    const Run old = cli({"--port", allPorts, "--json", "params", "diff", "old-{port}.prm"});
    QCOMPARE(old.status, 1);
    QCOMPARE(old.lines().size(), 3);
    for (const QByteArray& l : old.lines())
        QCOMPARE(QJsonDocument::fromJson(l).object()["differences"].toArray().size(), 2);
    QCOMPARE(ownJournal().size(), 12); // diff writes nothing
    // params get of the same rows in their displayed form.
    const Run got = cli({"--port", allPorts, "--json", "params", "get", "PG1", "pg3"});
    QVERIFY2(got.status == 0, got.err.constData());
    QCOMPARE(got.lines().size(), 3);
    for (const QByteArray& l : got.lines()) {
        const QJsonObject o = QJsonDocument::fromJson(l).object();
        const int b = o["port"].toString().mid(3).toInt() - 1;
        const QJsonArray values = o["parameters"].toArray();
        QCOMPARE(values.size(), 2);
        QCOMPARE(values[0].toObject()["key"].toString(), QStringLiteral("PG1"));
        QCOMPARE(values[0].toObject()["value"].toDouble(), double(pg1[b] + 1));
        QCOMPARE(values[1].toObject()["text"].toString().toLatin1() + "\n",
            oldRows[b].mid(oldRows[b].lastIndexOf("PG3=") + 4));
    }

    QTRY_VERIFY_WITH_TIMEOUT(count(sent(4, fromUnda), "WR") >= 10, 60000);
    sims[4]->setSilent(true);

    // The window reads the SOLIS board once the program is through with it.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists("COM6-read.prm"), 120000);
    qputenv("FXCOMM_COM1", QFile::encodeName(sims[5]->ptyPath()));
    {
        paramtest::Window w;
        QCOMPARE(w.openBoardPort(), 0);
        modelType = Solis;
        w.pages.build(Solis);
        w.pages.viewAll();
        w.prompts.saveName = QDir::current().filePath(QStringLiteral("window.prm"));
        w.pages.saveToFile();
    }
    QCOMPARE(readAll("COM6-read.prm"), readAll("window.prm"));
    const Run read = finish(*reads);
    QVERIFY2(read.status == 0, read.err.constData());
    for (int b = 5; b < 8; ++b)
        QCOMPARE(readAll(QStringLiteral("COM%1-read.prm").arg(b + 1)),
            fileOfState(paramtest::modelOf(models[b - 5]), sims[b]->state()));

    // The whole file: the backup of what the board held, every board value once, one
    // store, each write journalled.
    const Run wrote = finish(*whole);
    QVERIFY2(wrote.status == 0, wrote.err.constData());
    QList<double> shown;
    for (const std::optional<double>& v : fileValuesForRows(Solis, parseParameterFile(readAll("COM4.prm"))))
        shown << *v;
    const int boardValues = int(boardWrites(Solis, shown).size());
    QCOMPARE(count(sent(3, fromSolis), "WR"), boardValues);
    QCOMPARE(count(sent(3, fromSolis), "SAVEPAR"), 1);
    QCOMPARE(fileOfState(Solis, sims[3]->state()), readAll("COM4.prm"));
    const QStringList backups = QDir(QStringLiteral("par/backup")).entryList({QStringLiteral("*.prm")});
    QCOMPARE(backups.size(), 1);
    QVERIFY(backups.first().startsWith("SOLIS-"));
    QCOMPARE(readAll("par/backup/" + backups.first()), fileOfState(Solis, solisBefore));

    // The board that stopped: a clear failure, and the journal says "written" exactly
    // for what it holds, then one value failed and the rest was not sent.
    const Run stopped = finish(*stopping);
    QCOMPARE(stopped.status, 4);
    QVERIFY2(stopped.err.contains("the board did not confirm"), stopped.err.constData());
    const QMap<QString, QString> unda = sims[4]->state();
    QMap<QString, QMap<QString, int>> results; // per model
    for (const JournalEntry& e : journal()) {
        if (e.action != QStringLiteral("set all"))
            continue;
        ++results[e.model][e.result];
        if (e.model == modelTypeName(Unda, false) && e.result == QStringLiteral("written")) {
            const int row = rowOfKey(Unda, e.key.startsWith("PG") ? 0 : 1, e.key.mid(2).toUInt());
            const ParameterDefinition& d = *parameterAt(Unda, row);
            QCOMPARE(shownTextFromBoard(Unda, row, stateValue(unda, d.kind, d.commandNumber)), e.written);
        }
    }
    QCOMPARE(results[modelTypeName(Solis, false)].value("written"), parameterCount(Solis));
    QCOMPARE(results[modelTypeName(Solis, false)].size(), 1);
    const QMap<QString, int> undaResults = results[modelTypeName(Unda, false)];
    QVERIFY(undaResults["written"] >= 10);
    QVERIFY(undaResults["failed"] >= 1);
    QVERIFY(undaResults["stopped"] > 0);
    QCOMPARE(undaResults["written"] + undaResults["failed"] + undaResults["stopped"], parameterCount(Unda));
}

// Writes cut short: a board going silent in the middle of params set, and Ctrl-C in
// the middle of params set, params write and the reset's backup. Each ends with
// status 4; the rows not sent are journalled as stopped and the store still follows
// (params set only with --store); the reset writes nothing. A journal that cannot be
// written fails the command, the board's write standing.
void CliE2E::writesCutShort()
{
    boardsUp({"SOLIS", "UNDA", "SOLIS"});
    writeFile("pw", "qa7351\n");
    writeFile("COM3.prm", fileOfState(Solis, sims[2]->state()));
    const QStringList undaRows = assignmentsOfState(Unda, sims[1]->state(), 20);
    const QStringList solisRows = assignmentsOfState(Solis, sims[0]->state(), 20);
    QCOMPARE(undaRows.size(), 20);
    QCOMPARE(solisRows.size(), 20);
    QList<qsizetype> from;
    for (auto& b : sims)
        from << b->commands().size();
    auto silent = start(QStringList{"--port", "COM2", "params", "set", "--store"} + undaRows);
    auto setStopped = start(QStringList{"--port", "COM1", "params", "set", "--store"} + solisRows);
    auto writeStopped = start({"--port", "COM3", "params", "write", "COM3.prm", "--no-backup"});
    QTRY_VERIFY_WITH_TIMEOUT(count(sent(1, from[1]), "WR") >= 3, 60000);
    sims[1]->setSilent(true);
    QTRY_VERIFY_WITH_TIMEOUT(count(sent(0, from[0]), "WR") >= 3, 60000);
    ::kill(pid_t(setStopped->processId()), SIGINT);
    QTRY_VERIFY_WITH_TIMEOUT(count(sent(2, from[2]), "WR") >= 5, 60000);
    ::kill(pid_t(writeStopped->processId()), SIGINT);
    const Run r[] = {finish(*setStopped), finish(*silent), finish(*writeStopped)};
    const char* says[] = {"interrupted", "the board did not confirm PG", "interrupted"};
    QMap<QString, QMap<QString, int>> results; // per model and action
    for (const JournalEntry& e : journal())
        ++results[e.model + " " + e.action][e.result];
    for (int b = 0; b < 3; ++b) {
        QCOMPARE(r[b].status, 4);
        QVERIFY2(r[b].err.contains(says[b]), r[b].err.constData());
        const QList<QByteArray> got = sent(b, from[b]);
        const int writes = count(got, "WR");
        QVERIFY(writes < (b == 2 ? parameterCount(Solis) : 20)); // cut short
        QCOMPARE(count(got, "SAVEPAR"), 1); // still stored
        QVERIFY(got.last().startsWith("SAVEPAR"));
    }
    const QMap<QString, int> set = results["SOLIS set"], unda = results["UNDA set"],
                             all = results["SOLIS set all"];
    QVERIFY(set["written"] >= 3 && set["stopped"] > 0 && !set.contains("failed"));
    QCOMPARE(set["written"] + set["stopped"], 20);
    QVERIFY(unda["written"] >= 3 && unda["failed"] == 1 && unda["stopped"] > 0);
    QCOMPARE(unda["written"] + unda["failed"] + unda["stopped"], 20);
    QVERIFY(r[1].out.contains("NOT stored"));
    QVERIFY(all["written"] >= 5 && all["stopped"] > 0 && !all.contains("failed"));
    QCOMPARE(all["written"] + all["stopped"], parameterCount(Solis));

    // The adapter pulled partway through params set: nothing more is sent, not even the
    // store (the board that comes back may be another one), and the rest is journalled
    // as not sent.
    sims.push_back(
        std::make_unique<SimBoard>(QStringLiteral("SOLIS"), QStringList{"--unplugged-ms", "60000"}));
    QVERIFY(QDir().mkpath(QStringLiteral("line")));
    sims.back()->followLink(home->path() + QStringLiteral("/line/tty"));
    QVERIFY(sims.back()->start(3));
    QTRY_VERIFY(!sims.back()->state().isEmpty());
    const qsizetype journalBefore = journal().size();
    auto pulled = start(QStringList{"--port", "COM4", "params", "set", "--store"}
                        + assignmentsOfState(Solis, sims[3]->state(), 20));
    QTRY_VERIFY_WITH_TIMEOUT(count(sent(3), "WR") >= 3, 60000);
    sims[3]->unplug();
    const Run lost = finish(*pulled);
    QCOMPARE(lost.status, 4);
    QVERIFY2(lost.err.contains("the link to the board was lost"), lost.err.constData());
    QCOMPARE(count(sent(3), "SAVEPAR"), 0);
    QMap<QString, int> afterPull;
    for (const JournalEntry& e : journal().mid(journalBefore))
        ++afterPull[e.result];
    QVERIFY(afterPull["written"] >= 2 && afterPull["stopped"] > 0 && afterPull["failed"] <= 1);
    QCOMPARE(afterPull["written"] + afterPull["stopped"] + afterPull["failed"], 20);

    // Ctrl-C during the reset's backup: nothing written, no backup.
    const qsizetype fromReset = sims[0]->commands().size(), journalLines = journal().size();
    auto reset = start({"--port", "COM1", "reset", "--password-file", "pw"});
    QTRY_VERIFY_WITH_TIMEOUT(count(sent(0, fromReset), "READ") >= 5, 60000);
    ::kill(pid_t(reset->processId()), SIGINT);
    const Run stopped = finish(*reset);
    QCOMPARE(stopped.status, 4);
    QVERIFY2(stopped.err.contains("interrupted during the backup: nothing written"), stopped.err.constData());
    QCOMPARE(count(sent(0, fromReset), "WR"), 0);
    QCOMPARE(journal().size(), journalLines);
    QVERIFY(QDir(QStringLiteral("par/backup")).entryList(QDir::Files).isEmpty());

    // The journal cannot be written (a file where its folder should be): the value is
    // on the board, the command fails.
    QVERIFY(QDir(QStringLiteral("log")).removeRecursively());
    writeFile("log", "");
    const Run unjournalled = cli({"--port", "COM3", "params", "set", "PG2=7"});
    QCOMPARE(unjournalled.status, 4);
    QVERIFY2(unjournalled.err.contains("the change journal cannot be written"), unjournalled.err.constData());
    QVERIFY(sent(2).last().startsWith("WRGENP02"));
}

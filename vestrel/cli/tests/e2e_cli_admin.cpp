// vestrel-cli's administrator jobs, and bad input refused before anything reaches a board.
#include "e2e_cli.h"

// The administrator's jobs: the password refused in each way before anything is sent,
// the reset for a Solis board only, and a firmware image written byte for byte.
void CliE2E::administratorJobs()
{
    // A SOLIS board whose flash is seen, an UNDA board, one waiting in its bootloader.
    sims.push_back(std::make_unique<SimBoard>(QStringLiteral("SOLIS"),
        QStringList{"--erase-ms", "50", "--flash-dump", home->path() + "/solis-flash.bin"}));
    QVERIFY(sims.back()->start(0));
    sims.push_back(std::make_unique<SimBoard>(QStringLiteral("UNDA")));
    QVERIFY(sims.back()->start(1));
    sims.push_back(std::make_unique<SimBoard>(QStringLiteral("UNDA"),
        QStringList{"--bootloader", "--erase-ms", "50", "--flash-dump", home->path() + "/flash.bin"}));
    QVERIFY(sims.back()->start(2));
    sims.push_back(std::make_unique<SimBoard>(QStringLiteral("SOLIS"), QStringList{"--fw-version", "01.30"}));
    QVERIFY(sims.back()->start(3));
    writeFile("pw", "qa7351\n");
    writeFile("open-pw", "qa7351\n", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);

    const struct {
        QStringList args;
        QByteArray input;
        const char* says;
    } refusals[] = {
        {{"reset", "--password-stdin"}, "wrong\n", "wrong administrator password"},
        {{"reset", "--password-file", "missing"}, {}, "cannot be read"},
        {{"reset", "--password-file", "open-pw"}, {}, "may be read by others"},
        {{"reset"}, {}, "no terminal"}, // nobody to ask
    };
    for (const auto& c : refusals) {
        const Run r = cli(QStringList{"--port", "COM1"} + c.args, c.input);
        QCOMPARE(r.status, 5);
        QVERIFY2(r.err.contains(c.says), r.err.constData());
    }
    QVERIFY(sent(0).isEmpty()); // not even asked who it is

    const Run unda = cli({"--port", "COM2", "reset", "--password-file", "pw"});
    QCOMPARE(unda.status, 5);
    QCOMPARE(count(sent(1), "WR"), 0);

    const Run reset = cli({"--port", "COM1", "reset", "--password-file", "pw", "--no-backup"});
    QCOMPARE(reset.status, 0);
    const QList<QByteArray> got = sent(0);
    QVERIFY(got.contains("WRTECP09255\r"));
    QCOMPARE(got.last(), QByteArray("SAVEPAR\r"));
    QCOMPARE(journal().last().action, QStringLiteral("reset"));

    // An image as srec_cat writes it, into the board waiting in its bootloader.
    QByteArray program(6000, '\0');
    for (int i = 0; i < program.size(); ++i)
        program[i] = char((i * 37 + 11) & 0xFF);
    writeFile("program.bin", program);
    QProcess srec;
    srec.start("srec_cat",
        {"program.bin", "-binary", "-offset", "0x4000", "-o", "program.mot", "-motorola", "-address-length=3",
            "-header", "", "-execution-start-address=0", "-disable=data-count"});
    QVERIFY(srec.waitForFinished(30000) && srec.exitCode() == 0);
    // srec_cat's own header line is no image header the bootloader's tool takes, and a
    // backup of another configuration's board is no image for this one: both refused
    // before the board is asked anything (a Solis board is not prepared for nothing).
    srec.start("srec_cat", {"program.bin", "-binary", "-offset", "0x4000", "-o", "srec-header.mot",
                               "-motorola", "-address-length=3"});
    QVERIFY(srec.waitForFinished(30000) && srec.exitCode() == 0);
    QVERIFY(QFile::copy("program.mot", "touch.mot"));
    writeFile("touch.info", "configuration=Touch Screen Unda/Vento\nmodel=UNDA\n");
    const qsizetype fromAsked = sims[0]->commands().size();
    for (const auto& [image, says] : {std::pair{"srec-header.mot", "refused: no header line S0030000FC"},
             std::pair{"touch.mot", "refused: it is a backup taken with the configuration Touch Screen"}}) {
        const Run r = cli({"--port", "COM1", "flash", image, "--config", "Solis", "--password-file", "pw"});
        QCOMPARE(r.status, 5);
        QVERIFY2(r.err.contains(says), r.err.constData());
        QCOMPARE(sims[0]->commands().size(), fromAsked);
    }
    const QByteArray before = readAll("flash.bin");
    QCOMPARE(cli({"--port", "COM3", "flash", "program.mot", "--config", "TouchScreen", "--password-stdin"},
                 "not it\n")
                 .status,
        5);
    QCOMPARE(readAll("flash.bin"), before);
    // Side by side: the board waiting in its bootloader takes the image after a backup
    // of its program; a Solis board is made ready for its bootloader first (the
    // preparation write and the store), restarts into it and takes the same image.
    const qsizetype journalBefore = journal().size();
    auto hungUp = start({"--port", "COM4", "flash", "program.mot", "--config", "Solis", "--password-file",
        "pw", "--backup", "kept-cut"});
    auto waiting = start({"--port", "COM3", "flash", "program.mot", "--config", "TouchScreen",
        "--password-file", "pw", "--backup", "kept"});
    const qsizetype fromSolis = sims[0]->commands().size();
    const Run solis = cli({"--port", "COM1", "flash", "program.mot", "--config", "Solis", "--password-file",
        "pw", "--no-backup"});
    const Run flash = finish(*waiting);
    QTRY_VERIFY_WITH_TIMEOUT(sent(3).contains("SAVEPAR\r"), 60000);
    ::kill(pid_t(hungUp->processId()), SIGHUP);
    QVERIFY2(flash.status == 0, flash.err.constData());
    QVERIFY2(solis.status == 0, solis.err.constData());
    QTRY_COMPARE_WITH_TIMEOUT(readAll("flash.bin").mid(0x4000 - 0x2000, program.size()), program, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(readAll("solis-flash.bin").mid(0x4000 - 0x2000, program.size()), program, 5000);
    // The program kept first, with the board's description beside it.
    const QStringList kept = QDir(QStringLiteral("kept")).entryList(QDir::Files);
    QCOMPARE(kept.size(), 2);
    QVERIFY2(
        flash.err.contains("program backup saved in " + QDir(QStringLiteral("kept")).absolutePath().toUtf8()),
        flash.err.constData());
    const QList<QByteArray> prepared = sent(0, fromSolis);
    QVERIFY(prepared.contains("WRTECP08250\r"));
    QVERIFY(prepared.indexOf("SAVEPAR\r") > prepared.indexOf("WRTECP08250\r"));
    QStringList solisLines, otherLines;
    for (const JournalEntry& e : journal().mid(journalBefore))
        if (!e.firmware.contains(QStringLiteral("1.30")))
            (e.model == QStringLiteral("SOLIS") ? solisLines : otherLines)
                << e.action + " " + e.key + " " + e.result;
    QCOMPARE(solisLines, QStringList({"firmware PT8 written", "firmware  written"}));
    QCOMPARE(otherLines, QStringList({"firmware  written"}));
    QVERIFY(!QDir(QStringLiteral("fw/backup")).exists()); // --no-backup: no program backup either
    // The update's line names the backup it made, as the window's does.
    const QStringList keptImages = QDir(QStringLiteral("kept")).entryList({QStringLiteral("*.mot")});
    QCOMPARE(keptImages.size(), 1);
    for (const JournalEntry& e : journal().mid(journalBefore))
        if (e.model != QStringLiteral("SOLIS"))
            QCOMPARE(QFileInfo(e.before).absoluteFilePath(),
                QDir(QStringLiteral("kept")).absoluteFilePath(keptImages.first()));


    // Meanwhile the terminal of another Solis board's update closed once the board was
    // prepared and restarted into its bootloader: the job ends as interrupted and says
    // where it left the board.
    const Run cut = finish(*hungUp);
    QCOMPARE(cut.status, 4);
    QVERIFY2(cut.err.contains("interrupted: the image was not written, but the board was prepared for its "
                              "bootloader (PT8 = 250, stored) and waits in it"),
        cut.err.constData());
    QVERIFY(!cut.err.contains("nothing written"));
    QCOMPARE(sims[3]->state().value("mode"), QStringLiteral("bootloader"));
    QStringList cutLines;
    for (const JournalEntry& e : journal().mid(journalBefore))
        if (e.firmware.contains(QStringLiteral("1.30")))
            cutLines << e.action + " " + e.key + " " + e.result;
    QCOMPARE(cutLines, QStringList({"firmware PT8 written"}));
}

// Bad input: a clear message, the documented status, nothing written that was not
// asked for, the journal true.
void CliE2E::badInputIsRefused()
{
    boardsUp({"SOLIS"});
    writeFile("unda.prm", "MODEL=UNDA\nFIRMWARE=1.23\nHUBA=0\nPG1=5\n");
    const struct {
        QStringList args;
        int status;
        const char* says;
    } cases[] = {
        {{"--port", "COM1", "params", "get", "PG99"}, 2, "PG99: no such parameter"},
        {{"--port", "COM1", "params", "set", "PG2=20", "PG1=100"}, 2, "outside the row's limits"},
        {{"--port", "COM1", "params", "set", "PG1=20.5"}, 2, "whole numbers"},
        {{"--port", "COM1", "params", "set", "PX1=3"}, 2, "no KEY=VALUE"},
        {{"--port", "COM1", "params", "write", "unda.prm"}, 5, "another model"},
        {{"--port", "COM1", "params", "write", "missing.prm"}, 4, "cannot be read"},
        {{"--port", "/dev/no-such-port", "identify"}, 3, "does not exist"},
        {{"--port", "COM9", "identify"}, 3, ""},
    };
    for (const auto& c : cases) {
        const Run r = cli(c.args);
        QCOMPARE(r.status, c.status);
        QVERIFY2(r.err.contains(c.says), r.err.constData());
    }
    // A file whose values are no numbers or beyond the rows' limits (the window would
    // load 0 and the limit): refused by line, whole or only the differences (of a few
    // rows, one of them fine); diff names the same lines.
    QByteArray file = fileOfState(Solis, sims[0]->state());
    const qsizetype pg1 = file.indexOf("\nPG1=") + 1, pg1End = file.indexOf('\n', pg1);
    file.replace(pg1, pg1End - pg1, "PG1=1,8");
    const qsizetype pg3 = file.indexOf("\nPG3=") + 1, pg3End = file.indexOf('\n', pg3);
    file.replace(pg3, pg3End - pg3, "PG3=99999");
    writeFile("commas.prm", file);
    const int pg1Line = int(file.left(pg1).count('\n')) + 1;
    const int pg3Line = int(file.left(pg3).count('\n')) + 1;
    writeFile("few.prm", file.left(file.indexOf('\n', pg3) + 1)); // up to PG3
    for (const QStringList& args : {QStringList{"params", "write", "commas.prm"},
             QStringList{"params", "write", "few.prm", "--only-differences", "--no-backup"}}) {
        const Run r = cli(QStringList{"--port", "COM1"} + args);
        QCOMPARE(r.status, 5);
        QVERIFY2(r.err.contains(QStringLiteral("line %1: PG1=1,8").arg(pg1Line).toUtf8())
                     && r.err.contains(QStringLiteral("line %1: PG3=99999").arg(pg3Line).toUtf8()),
            r.err.constData());
    }
    const Run flagged = cli({"--port", "COM1", "--json", "params", "diff", "few.prm"});
    QCOMPARE(flagged.status, 1);
    const QJsonArray unusable = QJsonDocument::fromJson(flagged.out).object()["unusable"].toArray();
    QCOMPARE(unusable.size(), 2);
    QCOMPARE(unusable[0].toObject()["line"].toInt(), pg1Line);
    QCOMPARE(unusable[1].toObject()["key"].toString(), QStringLiteral("PG3"));
    QVERIFY(QDir(QStringLiteral("par/backup")).entryList(QDir::Files).isEmpty());

    QCOMPARE(count(sent(0), "WR"), 0);
    QVERIFY(journal().isEmpty());

    // A port another program holds.
    {
        QMutexLocker lock(&portMutex());
        QCOMPARE(OpenComm(0, 19200, 0, 10, 1, 1), 0);
    }
    const Run busy = cli({"--port", "COM1", "identify"});
    {
        QMutexLocker lock(&portMutex());
        CloseComm();
    }
    QCOMPARE(busy.status, 3);
    QVERIFY2(busy.err.contains("busy"), busy.err.constData());

    // The board stops answering in the middle of a read: nothing saved.
    const qsizetype from = sims[0]->commands().size();
    QProcess p;
    p.setWorkingDirectory(home->path());
    p.start(testing::binDir() + QStringLiteral("/vestrel-cli"),
        {"--speed", "19200", "--delay", "10", "--port", "COM1", "params", "read", "-o", "half.prm"});
    QVERIFY(p.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(count(sent(0, from), "READ") >= 8, 60000);
    sims[0]->setSilent(true);
    QVERIFY(p.waitForFinished(300000));
    QCOMPARE(p.exitCode(), 4);
    QVERIFY(p.readAllStandardError().contains("stopped answering at PG"));
    QVERIFY(!QFile::exists("half.prm"));
}

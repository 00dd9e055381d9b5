// Following a file that grows, and laying one recording over another.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>

#include "graphs/follower.h"
#include "graphs/overlay.h"
#include "graphs/recording.h"

using namespace vestrel::graphs;

namespace {

QByteArray line(int second, int smoke)
{
    return QByteArray("14/12/2026@17:45:") + QByteArray::number(second).rightJustified(2, '0') + ";"
           + QByteArray::number(smoke) + ";22;3;45;1200;2.5;50;Stove On;0;1500;1400;10;12;;\n";
}

QStringList smoke(const RecordingData& d)
{
    QStringList s;
    if (!d.columns.isEmpty())
        for (qsizetype i = 0; i < d.columns[0].size(); ++i)
            s << d.columns[0].text(i);
    return s;
}

} // namespace

TEST(Follower, ReadsWhatWasAddedWholeLinesOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("today.csv");
    const auto write = [&](const QByteArray& bytes, QIODevice::OpenMode mode) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | mode));
        f.write(bytes);
    };
    using C = RecordingFollower::Change;
    write("MODEL=SOLIS\nDate;x\n" + line(0, 100) + line(1, 101), QIODevice::Truncate);
    RecordingFollower follower(path, 1);
    RecordingFollower::Look look = follower.look();
    EXPECT_EQ(look.change, C::Restarted);
    EXPECT_EQ(smoke(look.data), QStringList({"100", "101"}));
    EXPECT_EQ(look.data.header.value(0), "MODEL=SOLIS");
    EXPECT_EQ(follower.look().change, C::None);

    // A line being written waits until it is whole; CR LF endings are taken too.
    write(line(2, 102) + line(3, 103).left(20), QIODevice::Append);
    look = follower.look();
    EXPECT_EQ(look.change, C::Appended);
    EXPECT_EQ(smoke(look.data), QStringList({"102"}));
    write(line(3, 103).mid(20).replace("\n", "\r\n"), QIODevice::Append);
    look = follower.look();
    EXPECT_EQ(look.change, C::Appended);
    EXPECT_EQ(smoke(look.data), QStringList({"103"}));
    EXPECT_EQ(look.data.columns[13].text(0), "");

    // An appended part: its header starts a part of the lines that follow.
    write("MODEL=SOLIS\nDate;x\n" + line(50, 150), QIODevice::Append);
    look = follower.look();
    EXPECT_EQ(look.change, C::Appended);
    EXPECT_EQ(smoke(look.data), QStringList({"150"}));
    EXPECT_EQ(look.data.timeline->partStarts(), std::vector<qsizetype>({0}));

    // Shortened, then replaced by a file of the same length: read again from the start.
    write("MODEL=SOLIS\n" + line(9, 90), QIODevice::Truncate);
    look = follower.look();
    EXPECT_EQ(look.change, C::Restarted);
    EXPECT_EQ(smoke(look.data), QStringList({"90"}));
    write("MODEL=SOLIS\n" + line(9, 91), QIODevice::Truncate);
    look = follower.look();
    EXPECT_EQ(look.change, C::Restarted);
    EXPECT_EQ(smoke(look.data), QStringList({"91"}));
    // Even when the file system's clock gives it the same time of change.
    const QDateTime changed = QFileInfo(path).lastModified();
    write("MODEL=SOLIS\n" + line(9, 92), QIODevice::Truncate);
    {
        QFile f(path);
        ASSERT_TRUE(
            f.open(QIODevice::ReadWrite) && f.setFileTime(changed, QFileDevice::FileModificationTime));
    }
    look = follower.look();
    EXPECT_EQ(look.change, C::Restarted);
    EXPECT_EQ(smoke(look.data), QStringList({"92"}));
    EXPECT_EQ(follower.look().change, C::None);

    // Gone: said once; back again: read from the start.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(follower.look().change, C::Gone);
    EXPECT_EQ(follower.look().change, C::None);
    write("MODEL=SOLIS\n" + line(5, 55), QIODevice::Truncate);
    look = follower.look();
    EXPECT_EQ(look.change, C::Restarted);
    EXPECT_EQ(smoke(look.data), QStringList({"55"}));
}

TEST(Overlay, TheOtherRecordingOnThisOnesAxis)
{
    // This recording: 10 s lines from 0 to 40, and from 1000 to 1040 (a gap between).
    const qint64 base = 1'800'000'000;
    Timeline mine;
    for (qint64 s : {0, 10, 20, 30, 40, 1000, 1010, 1020, 1030, 1040})
        mine.append(base + s);
    const auto main = mine.layout(10, 53);
    ASSERT_EQ(main->stretches.size(), 2u);
    const double x1 = main->stretches[1].x0;

    struct Case {
        qint64 seconds;
        double x;
    } cases[] = {
        {0, 0}, {5, 26.5}, {40, 212}, {-10, -53}, // before the first line: carried on backwards
        {50, 265}, // in the gap: carried on, up to the next stretch
        {990, x1 - 1}, {1010, x1 + 53}, {1100, x1 + 10 * 53}, // beyond the end
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(axisX(*main, base + c.seconds), c.x) << c.seconds;

    // The other: 5 s lines, 20 of them from an hour earlier; aligned at the starts.
    Timeline theirs;
    for (int i = 0; i < 20; ++i)
        theirs.append(base - 3600 + i * 5);
    const auto other = theirs.layout(5, 53);
    const auto placed = overlayPlacement(*main, theirs, *other, 3600);
    ASSERT_EQ(placed->xs.size(), 20u);
    EXPECT_EQ(placed->xs[0], 0);
    EXPECT_EQ(placed->xs[1], 26);
    EXPECT_EQ(placed->xs[8], 212);
    // Past this recording's first stretch the other carries on into the gap, a new
    // stretch of its own, never going back.
    ASSERT_EQ(placed->stretches.size(), 1u);
    for (size_t i = 1; i < placed->xs.size(); ++i)
        EXPECT_GE(placed->xs[i], placed->xs[i - 1]);
    EXPECT_EQ(placed->lineAt(26.5 + 1), 1);

    // Shifted to lie over this recording's second stretch.
    const auto later = overlayPlacement(*main, theirs, *other, 3600 + 995);
    EXPECT_EQ(later->stretches.size(), 2u); // the first line falls in the gap
    EXPECT_EQ(later->xs[1], x1);
}

TEST(Overlay, AlignmentAtStartsIgnitionsAndEvents)
{
    Findings mine, theirs;
    mine.ignitions << Ignition{};
    mine.ignitions[0].start = 5000;
    theirs.ignitions << Ignition{};
    theirs.ignitions[0].start = 200;
    Event on;
    on.kind = EventKind::StateChange;
    on.state = 113;
    on.time = 5300;
    mine.events = {on};
    Event theirOn = on;
    theirOn.time = 700;
    Event otherState = on;
    otherState.state = 108;
    otherState.time = 600;
    theirs.events = {otherState, theirOn};

    Alignment a = alignRecordings(AlignAt::Starts, 4000, 100, mine, theirs, nullptr);
    EXPECT_EQ(a.shift, 3900);
    EXPECT_TRUE(a.asAsked);
    a = alignRecordings(AlignAt::FirstIgnitions, 4000, 100, mine, theirs, nullptr);
    EXPECT_EQ(a.shift, 4800);
    a = alignRecordings(AlignAt::ChosenEvent, 4000, 100, mine, theirs, &mine.events[0]);
    EXPECT_EQ(a.shift, 4600); // the other's first change to the same state
    EXPECT_TRUE(a.asAsked);
    // Not possible: the starts, and said so.
    a = alignRecordings(AlignAt::FirstIgnitions, 4000, 100, mine, Findings{}, nullptr);
    EXPECT_EQ(a.shift, 3900);
    EXPECT_FALSE(a.asAsked);
    a = alignRecordings(AlignAt::ChosenEvent, 4000, 100, mine, theirs, nullptr);
    EXPECT_FALSE(a.asAsked);
    Event alarm;
    alarm.kind = EventKind::Alarm;
    alarm.text = "Huba alarm";
    a = alignRecordings(AlignAt::ChosenEvent, 4000, 100, mine, theirs, &alarm);
    EXPECT_FALSE(a.asAsked);
}

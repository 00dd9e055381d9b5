// Appending recording lines: whole lines or nothing, and old content kept.
#include "monitor/recordfile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

namespace {

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

TEST(AppendWhole, CreatesThenAppends)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("rec.csv");
    ASSERT_TRUE(vestrel::appendWhole(path, "MODEL=SOLIS\n"));
    ASSERT_TRUE(vestrel::appendWhole(path, "a;1;\n"));
    ASSERT_TRUE(vestrel::appendWhole(path, "MODEL=SOLIS\nb;2;\n"));
    EXPECT_EQ(contents(path), "MODEL=SOLIS\na;1;\nMODEL=SOLIS\nb;2;\n");
}

TEST(AppendWhole, PlacesThatCannotBeWritten)
{
    QTemporaryDir dir;
    const QString readOnly = dir.filePath("ro.csv");
    ASSERT_TRUE(vestrel::appendWhole(readOnly, "old\n"));
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner);
    const bool root = QFile(readOnly).open(QIODevice::WriteOnly | QIODevice::Append);

    const QString cases[] = {dir.filePath("missing/folder/rec.csv"), dir.path(), QString(),
        QStringLiteral("/dev/full")};
    for (const QString& path : cases)
        EXPECT_FALSE(vestrel::appendWhole(path, "line;\n")) << path.toStdString();
    EXPECT_FALSE(QDir(dir.filePath("missing")).exists());
    if (!root) { // the superuser may write any file
        EXPECT_FALSE(vestrel::appendWhole(readOnly, "line;\n"));
    }
    EXPECT_EQ(contents(readOnly).left(4), "old\n");
}

// A full disk lets part of a line through and then refuses the rest; the file size
// limit does the same here, without filling a real disk.
TEST(AppendWhole, FullDiskLeavesNoHalfLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("rec.csv");
    const QByteArray header = "MODEL=SOLIS\n";
    ASSERT_TRUE(vestrel::appendWhole(path, header));

    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit tight = saved;
    tight.rlim_cur = rlim_t(header.size() + 10);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);

    const bool fitted = vestrel::appendWhole(path, "short;\n"); // 7 bytes fit
    const bool partial = vestrel::appendWhole(path, "14/12/2026@17:45:10;180;22;3;\n");
    const bool filled = vestrel::appendWhole(path, "x;\n"); // 3 bytes: full
    const bool none = vestrel::appendWhole(path, "y;\n"); // 0 bytes fit

    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_TRUE(fitted);
    EXPECT_FALSE(partial);
    EXPECT_TRUE(filled);
    EXPECT_FALSE(none);
    EXPECT_EQ(contents(path), header + "short;\nx;\n");
    EXPECT_TRUE(vestrel::appendWhole(path, "next;\n")); // room again: recording goes on
    EXPECT_EQ(contents(path), header + "short;\nx;\nnext;\n");
}

} // namespace

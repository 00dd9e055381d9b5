#include "parameters/journal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace vestrel {

namespace {

const char timeFormat[] = "yyyy-MM-dd hh:mm:ss";
constexpr int fieldCount = 10;

QByteArray field(QString value)
{
    value.replace(QLatin1String("\r\n"), QLatin1String(" "));
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QByteArray out = value.toUtf8();
    if (out.contains(';') || out.contains('"'))
        out = '"' + out.replace("\"", "\"\"") + '"';
    return out;
}

// Splits one line into its fields; quoted fields may hold ';' and doubled quotes.
QList<QString> splitLine(const QByteArray& line)
{
    QList<QString> fields;
    QByteArray current;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < line.size() && line[i + 1] == '"') {
                    current += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                current += c;
            }
        } else if (c == '"' && current.isEmpty()) {
            quoted = true;
        } else if (c == ';') {
            fields << QString::fromUtf8(current);
            current.clear();
        } else {
            current += c;
        }
    }
    fields << QString::fromUtf8(current);
    return fields;
}

// Whether the file's last byte (of the first size bytes) is not a line feed.
bool endsInTornLine(const QString& path, qint64 size)
{
    QFile file(path);
    if (size <= 0 || !file.open(QIODevice::ReadOnly) || !file.seek(size - 1))
        return false;
    char last = '\n';
    return file.read(&last, 1) == 1 && last != '\n';
}

} // namespace

QByteArray journalHeader() { return "time;model;firmware;revision;action;key;name;before;written;result\n"; }

QByteArray formatJournalLine(const JournalEntry& e)
{
    const QString fields[fieldCount] = {e.time.toString(QLatin1String(timeFormat)), e.model, e.firmware,
        e.revision, e.action, e.key, e.name, e.before, e.written, e.result};
    QByteArray line;
    for (int i = 0; i < fieldCount; ++i) {
        if (i > 0)
            line += ';';
        line += field(fields[i]);
    }
    return line + '\n';
}

QList<JournalEntry> parseJournal(const QByteArray& content)
{
    QList<JournalEntry> entries;
    for (QByteArray line : content.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const QList<QString> f = splitLine(line);
        if (f.size() != fieldCount)
            continue;
        const QDateTime time = QDateTime::fromString(f[0], QLatin1String(timeFormat));
        if (!time.isValid())
            continue; // the header, or a damaged line
        entries.append({time, f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9]});
    }
    return entries;
}

QList<JournalEntry> journalEntriesFor(const QList<JournalEntry>& entries, const QString& model,
    const QString& nameFilter)
{
    QList<JournalEntry> out;
    const QString filter = nameFilter.trimmed();
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        if (!model.isEmpty() && it->model.compare(model, Qt::CaseInsensitive) != 0)
            continue;
        if (!filter.isEmpty() && !it->name.contains(filter, Qt::CaseInsensitive)
            && !it->key.contains(filter, Qt::CaseInsensitive))
            continue;
        out.append(*it);
    }
    // Newest first by time stamp; within one second the later line comes first.
    std::stable_sort(out.begin(), out.end(),
        [](const JournalEntry& a, const JournalEntry& b) { return a.time > b.time; });
    return out;
}

QString journalPath() { return QStringLiteral("log/changes.csv"); }

bool appendJournal(const QString& path, const JournalEntry& entry, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return fail(QStringLiteral("%1: cannot create the folder").arg(info.absolutePath()));
    QFile file(path);
    // Unbuffered: a short write is seen here and can be cut back at once.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered))
        return fail(QStringLiteral("%1: %2").arg(path, file.errorString()));
    const bool sequential = file.isSequential();
    const qint64 before = sequential ? 0 : file.size();
    QByteArray data = formatJournalLine(entry);
    if (!sequential && before == 0) {
        data.prepend(journalHeader());
    } else if (!sequential && endsInTornLine(path, before)) {
        // The last append was cut short (a crash, a power loss): this entry starts a
        // line of its own instead of finishing the torn one.
        data.prepend('\n');
    }
    const qint64 written = file.write(data);
    if (written == data.size())
        return true;
    const QString why = QStringLiteral("%1: %2").arg(path, file.errorString());
    if (!sequential && (written > 0 || file.size() != before))
        file.resize(before);
    return fail(why);
}

} // namespace vestrel

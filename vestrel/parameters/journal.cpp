#include "parameters/journal.h"

#include "base/texts.h"
#include "parameters/changereason.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace vestrel {

namespace {

const char timeFormat[] = "yyyy-MM-dd hh:mm:ss"; // stampOf reads it back
constexpr int fieldCount = 10; // the columns of every journal
constexpr int spanCount = fieldCount + 1; // and the reason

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

// Walks the fields of one line as field() quotes them: a field that starts with '"' is
// quoted, inside quotes ';' is data and "" a quote. Calls each(index, begin, end) with
// the raw bytes of every field, quotes still in; returns the number of fields.
template <typename Each> int forEachField(const char* line, qsizetype size, Each&& each)
{
    int count = 0;
    qsizetype start = 0;
    bool quoted = false;
    bool empty = true; // nothing of the field's value yet
    for (qsizetype i = 0; i < size; ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < size && line[i + 1] == '"') {
                empty = false;
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                empty = false;
            }
        } else if (c == '"' && empty) {
            quoted = true;
        } else if (c == ';') {
            each(count++, start, i);
            start = i + 1;
            empty = true;
        } else {
            empty = false;
        }
    }
    each(count++, start, size);
    return count;
}

// The value of one field's raw bytes (see forEachField).
QByteArray fieldValue(const char* raw, qsizetype size)
{
    if (!memchr(raw, '"', size_t(size)))
        return QByteArray(raw, size);
    QByteArray value;
    bool quoted = false;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = raw[i];
        if (quoted) {
            if (c == '"' && i + 1 < size && raw[i + 1] == '"') {
                value += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                value += c;
            }
        } else if (c == '"' && value.isEmpty()) {
            quoted = true;
        } else {
            value += c;
        }
    }
    return value;
}

struct Span {
    qsizetype begin = 0;
    qsizetype end = 0;
};

// The spans of a line's fields, the reason's running to the line's end (empty when the
// line has ten fields); false when it has fewer than ten.
bool fieldSpans(const char* line, qsizetype size, Span (&spans)[spanCount])
{
    spans[fieldCount] = {size, size};
    const int count = forEachField(line, size, [&](int k, qsizetype b, qsizetype e) {
        if (k < fieldCount)
            spans[k] = {b, e};
        else if (k == fieldCount)
            spans[k] = {b, size};
    });
    return count >= fieldCount;
}

// "yyyy-MM-dd hh:mm:ss" as the number yyyyMMddhhmmss, which sorts as the time does; -1
// when it is no such time.
qint64 stampOf(const QByteArray& t)
{
    if (t.size() != 19 || t[4] != '-' || t[7] != '-' || t[10] != ' ' || t[13] != ':' || t[16] != ':')
        return -1;
    auto number = [&](int at, int digits) {
        int n = 0;
        for (int i = at; i < at + digits; ++i) {
            if (t[i] < '0' || t[i] > '9')
                return -1;
            n = n * 10 + (t[i] - '0');
        }
        return n;
    };
    const int y = number(0, 4), mo = number(5, 2), d = number(8, 2);
    const int h = number(11, 2), mi = number(14, 2), sec = number(17, 2);
    if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || sec < 0 || !QDate::isValid(y, mo, d)
        || !QTime::isValid(h, mi, sec))
        return -1;
    return ((((qint64(y) * 100 + mo) * 100 + d) * 100 + h) * 100 + mi) * 100 + sec;
}

QDateTime timeOf(qint64 stamp)
{
    const int sec = int(stamp % 100), mi = int(stamp / 100 % 100), h = int(stamp / 10000 % 100);
    const int d = int(stamp / 1000000 % 100), mo = int(stamp / 100000000 % 100);
    const int y = int(stamp / 10000000000);
    return QDateTime(QDate(y, mo, d), QTime(h, mi, sec));
}

qint64 stampOf(const char* line, const Span& span)
{
    return stampOf(fieldValue(line + span.begin, span.end - span.begin));
}

// The entry of a line that has fieldCount fields; nothing when its time is unreadable.
std::optional<JournalEntry> entryOf(const char* line, const Span (&spans)[spanCount])
{
    const qint64 stamp = stampOf(line, spans[0]);
    const QDateTime time = stamp < 0 ? QDateTime() : timeOf(stamp);
    if (!time.isValid())
        return std::nullopt; // the header, or a damaged line
    QString f[spanCount];
    for (int k = 1; k < spanCount; ++k)
        f[k] = QString::fromUtf8(fieldValue(line + spans[k].begin, spans[k].end - spans[k].begin));
    return JournalEntry{time, f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10]};
}

// Calls each(start, length) for every line of a text, without its line end.
template <typename Each> void forEachLine(const QByteArray& content, Each&& each)
{
    const char* data = content.constData();
    const qsizetype size = content.size();
    qsizetype start = 0;
    while (start < size) {
        const char* nl = static_cast<const char*>(memchr(data + start, '\n', size_t(size - start)));
        const qsizetype end = nl ? nl - data : size;
        qsizetype length = end - start;
        if (length > 0 && data[start + length - 1] == '\r')
            --length;
        if (length > 0)
            each(start, length);
        start = end + 1;
    }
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

QByteArray journalHeader()
{
    return "time;model;firmware;revision;action;key;name;before;written;result;reason\n";
}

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
    if (!e.reason.isEmpty())
        line += ';' + field(e.reason);
    return line + '\n';
}

QList<JournalEntry> parseJournal(const QByteArray& content)
{
    QList<JournalEntry> entries;
    forEachLine(content, [&](qsizetype start, qsizetype length) {
        const char* line = content.constData() + start;
        Span spans[spanCount];
        if (!fieldSpans(line, length, spans))
            return;
        if (const std::optional<JournalEntry> e = entryOf(line, spans))
            entries.append(*e);
    });
    return entries;
}

JournalListing::JournalListing(QByteArray content, const QString& model) : content_(std::move(content))
{
    // Models and parameters repeat over and over: each distinct text is decoded and
    // compared once, looked up by its raw bytes (views into content_, which stays).
    std::unordered_map<std::string_view, bool> modelFits;
    std::unordered_map<std::string_view, int> labels;
    std::unordered_map<std::string_view, int> reasons;
    const char* data = content_.constData();
    forEachLine(content_, [&](qsizetype start, qsizetype length) {
        const char* line = data + start;
        Span spans[spanCount];
        if (!fieldSpans(line, length, spans))
            return;
        const std::string_view modelRaw(line + spans[1].begin, size_t(spans[1].end - spans[1].begin));
        auto fits = modelFits.find(modelRaw);
        if (fits == modelFits.end()) {
            const QString name = QString::fromUtf8(fieldValue(modelRaw.data(), qsizetype(modelRaw.size())));
            fits = modelFits
                       .emplace(modelRaw, model.isEmpty() || name.compare(model, Qt::CaseInsensitive) == 0)
                       .first;
        }
        if (!fits->second)
            return;
        // The time read, but no date-time made of it: that takes a time zone look-up.
        const qint64 stamp = stampOf(line, spans[0]);
        if (stamp < 0)
            return; // the header, or a damaged line
        // Key and name together, with the ';' between them.
        const std::string_view labelRaw(line + spans[5].begin, size_t(spans[6].end - spans[5].begin));
        auto label = labels.find(labelRaw);
        if (label == labels.end()) {
            label = labels.emplace(labelRaw, int(keys_.size())).first;
            keys_ << QString::fromUtf8(fieldValue(line + spans[5].begin, spans[5].end - spans[5].begin));
            names_ << QString::fromUtf8(fieldValue(line + spans[6].begin, spans[6].end - spans[6].begin));
        }
        const std::string_view reasonRaw(line + spans[fieldCount].begin,
            size_t(spans[fieldCount].end - spans[fieldCount].begin));
        auto reason = reasons.find(reasonRaw);
        if (reason == reasons.end()) {
            reason = reasons.emplace(reasonRaw, int(reasons_.size())).first;
            reasons_ << QString::fromUtf8(fieldValue(reasonRaw.data(), qsizetype(reasonRaw.size())));
        }
        lines_.push_back({start, stamp, int(length), label->second, reason->second});
    });
    // Newest first: the file is in time order but for a clock set back now and then.
    std::reverse(lines_.begin(), lines_.end());
    const auto newer = [](const Line& a, const Line& b) { return a.stamp > b.stamp; };
    if (!std::is_sorted(lines_.begin(), lines_.end(), newer))
        std::stable_sort(lines_.begin(), lines_.end(), newer);
}

JournalEntry JournalListing::entry(int row) const
{
    if (row < 0 || row >= count())
        return {};
    return entryAtLine(size_t(filtered_ ? shown_[size_t(row)] : row));
}

JournalEntry JournalListing::entryAtLine(size_t index) const
{
    const Line& l = lines_[index];
    const char* line = content_.constData() + l.start;
    Span spans[spanCount];
    fieldSpans(line, l.length, spans);
    return entryOf(line, spans).value_or(JournalEntry{});
}

QList<JournalEntry> JournalListing::entriesOfDay(const QDate& day) const
{
    const qint64 wanted = (qint64(day.year()) * 100 + day.month()) * 100 + day.day();
    QList<JournalEntry> out;
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].stamp / 1000000 == wanted)
            out << entryAtLine(i);
    return out;
}

QList<JournalEntry> JournalListing::entriesOfVisit(const QString& visit) const
{
    QList<JournalEntry> out;
    if (visit.isEmpty())
        return out;
    std::vector<char> match(size_t(reasons_.size()));
    for (qsizetype k = 0; k < reasons_.size(); ++k)
        match[size_t(k)] = visitOfReason(reasons_[k]) == visit;
    for (size_t i = 0; i < lines_.size(); ++i)
        if (match[size_t(lines_[i].reason)])
            out << entryAtLine(i);
    return out;
}

void JournalListing::setFilter(const QString& nameFilter, const QString& reasonFilter)
{
    const QString filter = nameFilter.trimmed();
    const QString why = reasonFilter.trimmed();
    filtered_ = !filter.isEmpty() || !why.isEmpty();
    shown_.clear();
    if (!filtered_)
        return;
    std::vector<char> match(size_t(keys_.size()));
    for (qsizetype k = 0; k < keys_.size(); ++k)
        match[size_t(k)] = names_[k].contains(filter, Qt::CaseInsensitive)
                           || keys_[k].contains(filter, Qt::CaseInsensitive);
    std::vector<char> matchReason(size_t(reasons_.size()));
    for (qsizetype k = 0; k < reasons_.size(); ++k)
        matchReason[size_t(k)] = reasons_[k].contains(why, Qt::CaseInsensitive);
    for (size_t i = 0; i < lines_.size(); ++i)
        if (match[size_t(lines_[i].label)] && matchReason[size_t(lines_[i].reason)])
            shown_.push_back(int(i));
}

JournalText readJournalTail(const QString& path, qint64 maxBytes)
{
    JournalText text;
    // A device or a pipe under the journal's name could keep a read waiting for ever.
    if (!QFileInfo(path).isFile())
        return text;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return text;
    const qint64 size = file.size();
    if (size <= maxBytes) {
        text.content = file.readAll();
        return text;
    }
    // Older lines than fit are left out; the part starts after the first line end.
    if (!file.seek(size - maxBytes))
        return text;
    text.content = file.read(maxBytes);
    const qsizetype firstEnd = text.content.indexOf('\n');
    text.content.remove(0, firstEnd < 0 ? text.content.size() : firstEnd + 1);
    text.truncated = true;
    return text;
}

QString journalResultText(const QString& stored)
{
    if (stored == QLatin1String(journal::written))
        return text(450);
    if (stored == QLatin1String(journal::failed))
        return text(451);
    if (stored == QLatin1String(journal::stopped))
        return text(452);
    return stored;
}

QString revertReason(const JournalEntry& reverted, const QString& userReason)
{
    QString why = QStringLiteral("reverts %1 %2 %3")
                      .arg(reverted.time.toString(QLatin1String(timeFormat)), reverted.key, reverted.action);
    const QString own = userReason.trimmed();
    return own.isEmpty() ? why : QStringLiteral("%1: %2").arg(why, own);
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

/*
 * Turns a Visit into JSON and back, and keeps that JSON in a file so that a visit can be taken up
 * again. saveDraft writes what draftJson builds, and loadDraft reads the file and hands it to
 * parseDraft, so the field names of both directions have to stay in step. Reading refuses the
 * whole draft for a few basic faults; other unusable fields fall back to a default and unusable
 * list entries are dropped. Once all fields are in, steps whose state the data does not support
 * are set back to do. A draft can also be renamed out of the way or removed.
 */
#include "service/draft.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace vestrel::service {

namespace {

constexpr char format[] = "vestrel-visit-draft";
// Far beyond any visit (a few kilobytes, or some hundreds with very long remarks).
constexpr qint64 largestDraft = 8 * 1024 * 1024;

// An invalid time is stored as an empty string, which time() below turns back into an invalid one.
// The ISO form carries no milliseconds, so 10:00:05.750 returns as 10:00:05.
QString stamp(const QDateTime& t) { return t.isValid() ? t.toString(Qt::ISODate) : QString(); }
QDateTime time(const QJsonValue& v)
{
    const QDateTime t = QDateTime::fromString(v.toString(), Qt::ISODate);
    return t.isValid() ? t : QDateTime();
}

// An integer field within [low, high], else the fallback.
int number(const QJsonValue& v, int low, int high, int fallback)
{
    if (!v.isDouble())
        return fallback;
    // JSON numbers arrive as doubles. The trip through qint64 finds fractions: 2.5 becomes 2,
    // differs, and gives the fallback. A value out of range is replaced as well, not clamped, so 7
    // for a range of 1 to 6 gives the fallback and not 6.
    const double d = v.toDouble();
    if (d != double(qint64(d)) || d < low || d > high)
        return fallback;
    return int(d);
}

// A number that does not fit a short becomes 0 and does not wrap round: 40000 gives 0.
short shortNumber(const QJsonValue& v) { return short(number(v, -32768, 32767, 0)); }

// Finds the enum value whose key equals the string by trying 0 up to last. The values must
// therefore run without gaps and last must be the highest; one added behind it would be written
// but read back as the fallback.
template <typename E> E fromKey(const QJsonValue& v, E last, QString (*key)(E), E fallback)
{
    const QString s = v.toString();
    for (int i = 0; i <= int(last); ++i)
        if (key(E(i)) == s)
            return E(i);
    return fallback;
}

QJsonArray groupsJson(const QList<GroupReading>& groups)
{
    QJsonArray a;
    for (const GroupReading& g : groups)
        a.append(QJsonObject{{"group", g.group}, {"answered", g.answered},
            {"values", QJsonArray{g.first, g.second, g.third}}});
    return a;
}

QList<GroupReading> groupsFrom(const QJsonValue& v)
{
    QList<GroupReading> out;
    for (const QJsonValue& e : v.toArray()) {
        const QJsonObject o = e.toObject();
        GroupReading g;
        // The fallback 0 lies outside 1 to 6, so it marks a missing or unusable group number and
        // the entry is dropped.
        g.group = number(o.value("group"), 1, 6, 0);
        if (g.group == 0)
            continue;
        const QJsonArray values = o.value("values").toArray();
        // A group that claims an answer without exactly three values is kept as unanswered, so the
        // indexing below stays within the array.
        g.answered = o.value("answered").toBool() && values.size() == 3;
        if (g.answered) {
            g.first = shortNumber(values[0]);
            g.second = shortNumber(values[1]);
            g.third = shortNumber(values[2]);
        }
        out << g;
    }
    return out;
}

QJsonArray inputsJson(const QList<InputReading>& inputs)
{
    QJsonArray a;
    for (const InputReading& i : inputs)
        a.append(QJsonObject{{"input", i.input}, {"answered", i.answered}, {"value", i.value}});
    return a;
}

QList<InputReading> inputsFrom(const QJsonValue& v)
{
    QList<InputReading> out;
    for (const QJsonValue& e : v.toArray()) {
        const QJsonObject o = e.toObject();
        InputReading r;
        r.input = short(number(o.value("input"), 1, 9, 0));
        if (r.input == 0)
            continue;
        r.answered = o.value("answered").toBool();
        // The value of an unanswered input is ignored, whatever the file holds.
        r.value = r.answered ? shortNumber(o.value("value")) : 0;
        out << r;
    }
    return out;
}

QString controlKey(hwtest::Control c)
{
    // Indexed by the enum's number, so the order must follow hwtest::Control and each control
    // needs an entry. The strings are stored in drafts: after changing one, outputsFrom no longer
    // recognises it in older files and drops that output.
    static const char* const keys[] = {"resistance", "extractor", "cochlea", "fan", "channel 1", "channel 2",
        "heating pump", "sanitary pump", "free", "led"};
    return QString::fromLatin1(keys[int(c)]);
}

QJsonArray outputsJson(const QList<OutputCheck>& outputs)
{
    QJsonArray a;
    for (const OutputCheck& c : outputs)
        a.append(QJsonObject{{"output", controlKey(c.control)}, {"verdict", verdictKey(c.verdict)},
            {"sent", c.sent}, {"confirmed", c.confirmed}});
    return a;
}

QList<OutputCheck> outputsFrom(const QJsonValue& v)
{
    QList<OutputCheck> out;
    for (const QJsonValue& e : v.toArray()) {
        const QJsonObject o = e.toObject();
        const QString key = o.value("output").toString();
        // Stays at -1 when no control has this key. The search ends at Led, which must remain the
        // last control.
        int control = -1;
        for (int i = 0; i <= int(hwtest::Control::Led); ++i)
            if (controlKey(hwtest::Control(i)) == key)
                control = i;
        if (control < 0)
            continue;
        OutputCheck c;
        c.control = hwtest::Control(control);
        c.verdict = fromKey(o.value("verdict"), Verdict::DoesNotWork, verdictKey, Verdict::NotChecked);
        c.sent = number(o.value("sent"), 0, 1000, 0);
        // The upper bound is the sent count read just before, so the order of these two lines
        // matters. With 5 sent and 7 confirmed, confirmed becomes 0.
        c.confirmed = number(o.value("confirmed"), 0, c.sent, 0);
        out << c;
    }
    return out;
}

} // namespace

// A relative path, so the draft is found again only from the same working directory.
QString draftPath() { return QStringLiteral("log/visit-draft.json"); }

QByteArray draftJson(const Visit& v)
{
    // Steps and their states are stored by key instead of number, and parseDraft looks them up the
    // same way.
    QJsonArray steps;
    for (int i = 0; i < stepCount; ++i)
        steps.append(QJsonObject{{"step", stepKey(Step(i))}, {"state", stateKey(v.states[size_t(i)])},
            {"reason", v.skipReasons[size_t(i)]}, {"problem", v.problems[size_t(i)]}});
    const QJsonObject o{
        {"format", QString::fromLatin1(format)},
        {"version", 1},
        {"started", stamp(v.started)},
        {"current", stepKey(Step(v.current))},
        {"steps", steps},
        {"details", QJsonObject{{"customer", v.customer}, {"serial", v.serial}, {"technician", v.technician},
                        {"reason", v.reason}}},
        {"board", QJsonObject{{"modelType", v.modelType}, {"firmware", v.firmware}, {"revision", v.revision},
                      {"identified", stamp(v.identifiedAt)}, {"backup", v.backupPath}}},
        {"status", QJsonObject{{"time", stamp(v.statusAt)}, {"groups", groupsJson(v.groups)},
                       {"inputs", inputsJson(v.statusInputs)}}},
        {"hardware", QJsonObject{{"time", stamp(v.hardwareAt)}, {"complete", v.automaticComplete},
                         {"outputs", outputsJson(v.outputs)}, {"inputs", inputsJson(v.hardwareInputs)}}},
        {"parameters", QJsonObject{{"reference", v.referenceFile}}},
        {"run",
            QJsonObject{{"minutes", v.runMinutes}, {"seconds", v.runSeconds}, {"recording", v.runRecording},
                {"start", stamp(v.runStart)}, {"end", stamp(v.runEnd)}, {"complete", v.runComplete}}},
        {"finish", QJsonObject{{"remarks", v.remarks}, {"time", stamp(v.finished)}, {"pdf", v.reportPdf},
                       {"json", v.reportJson}}},
    };
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// Returns no visit for content that is too big, is not JSON, lacks the format name or has no valid
// start time. The reason goes to error, which may be null.
std::optional<Visit> parseDraft(const QByteArray& content, QString* error)
{
    auto fail = [&](const QString& why) -> std::optional<Visit> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (content.size() > largestDraft)
        return fail(QStringLiteral("too big"));
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(content, &parse);
    if (parse.error != QJsonParseError::NoError)
        return fail(parse.errorString());
    // A document whose top level is an array gives an empty object here and so fails the format
    // check.
    const QJsonObject o = doc.object();
    if (o.value("format").toString() != QLatin1String(format))
        return fail(QStringLiteral("not a visit draft"));
    Visit v;
    v.started = time(o.value("started"));
    if (!v.started.isValid())
        return fail(QStringLiteral("no start time"));

    const QJsonArray steps = o.value("steps").toArray();
    // Steps are matched by key, so their order in the file is free. A step the file leaves out
    // keeps the state of a new Visit, an unknown key is passed over, and of two entries for one
    // step the later wins.
    for (const QJsonValue& e : steps) {
        const QJsonObject s = e.toObject();
        const QString key = s.value("step").toString();
        for (int i = 0; i < stepCount; ++i) {
            if (stepKey(Step(i)) != key)
                continue;
            v.states[size_t(i)] = fromKey(s.value("state"), StepState::Skipped, stateKey, StepState::ToDo);
            v.skipReasons[size_t(i)] = s.value("reason").toString();
            v.problems[size_t(i)] = s.value("problem").toString();
        }
    }
    // An unknown or missing current step leads back to Details.
    v.current = int(fromKey(o.value("current"), Step::Finish, stepKey, Step::Details));

    const QJsonObject d = o.value("details").toObject();
    v.customer = d.value("customer").toString();
    v.serial = d.value("serial").toString();
    v.technician = d.value("technician").toString();
    v.reason = d.value("reason").toString();

    const QJsonObject b = o.value("board").toObject();
    v.modelType = number(b.value("modelType"), 0, 3, 0);
    v.firmware = b.value("firmware").toString();
    v.revision = b.value("revision").toString();
    v.identifiedAt = time(b.value("identified"));
    v.backupPath = b.value("backup").toString();

    const QJsonObject st = o.value("status").toObject();
    v.statusAt = time(st.value("time"));
    v.groups = groupsFrom(st.value("groups"));
    v.statusInputs = inputsFrom(st.value("inputs"));

    const QJsonObject h = o.value("hardware").toObject();
    v.hardwareAt = time(h.value("time"));
    v.automaticComplete = h.value("complete").toBool();
    v.outputs = outputsFrom(h.value("outputs"));
    v.hardwareInputs = inputsFrom(h.value("inputs"));

    v.referenceFile = o.value("parameters").toObject().value("reference").toString();

    const QJsonObject r = o.value("run").toObject();
    // Zero, a missing value or more than a day (1440 minutes) gives 10 minutes.
    v.runMinutes = number(r.value("minutes"), 1, 24 * 60, 10);
    v.runSeconds = number(r.value("seconds"), 0, 24 * 3600, 0);
    v.runRecording = r.value("recording").toString();
    v.runStart = time(r.value("start"));
    v.runEnd = time(r.value("end"));
    v.runComplete = r.value("complete").toBool();

    const QJsonObject f = o.value("finish").toObject();
    v.remarks = f.value("remarks").toString();
    v.finished = time(f.value("time"));
    v.reportPdf = f.value("pdf").toString();
    v.reportJson = f.value("json").toString();

    // A step the file calls done without what makes it done is to do again; a skipped
    // step without its reason too.
    for (int i = 0; i < stepCount; ++i) {
        // This has to run after all fields are read, because whyNotDone judges a step by the
        // visit's data; done earlier, it would set back steps whose data had not arrived yet.
        const Step s = Step(i);
        if (v.state(s) == StepState::Done && !whyNotDone(v, s).isEmpty())
            v.markToDo(s);
        // A reason made of blanks alone counts as none.
        if (v.state(s) == StepState::Skipped && v.skipReason(s).trimmed().isEmpty())
            v.markToDo(s);
    }
    return v;
}

bool saveDraft(const QString& path, const Visit& visit, QString* error)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.path())) {
        if (error)
            *error = QStringLiteral("%1: cannot create the folder").arg(info.path());
        return false;
    }
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failure before
    // that leaves the earlier draft as it was.
    QSaveFile file(path);
    const QByteArray content = draftJson(visit);
    // The size comparison catches a short write. The chain stops at the first failure, and without
    // a commit the temporary file is discarded.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

// Three outcomes: present is false when nothing is there, problem is set when something is there
// but cannot be used, and otherwise visit holds the draft.
DraftLoad loadDraft(const QString& path)
{
    DraftLoad load;
    const QFileInfo info(path);
    if (!info.exists())
        return load;
    load.present = true;
    // Folders and oversized files are turned away before anything is read.
    if (!info.isFile() || info.size() > largestDraft) {
        load.problem = QStringLiteral("not a visit draft");
        return load;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        load.problem = file.errorString();
        return load;
    }
    QString error;
    // Asks for one byte more than allowed: if the file has grown since the size check, parseDraft
    // sees content above the limit and refuses it, instead of parsing a cut-off piece.
    load.visit = parseDraft(file.read(largestDraft + 1), &error);
    if (!load.visit)
        load.problem = error;
    return load;
}

// Returns the new path, or an empty string when renaming fails and the draft is still in its old
// place.
QString setDraftAside(const QString& path)
{
    QString aside = path + QStringLiteral(".bad");
    // Tries .bad, then .bad-2, .bad-3 and so on until a name is free, since QFile::rename does not
    // replace an existing file.
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = path + QStringLiteral(".bad-%1").arg(n);
    return QFile::rename(path, aside) ? aside : QString();
}

// True means that no draft is left at the path, so one that was not there to begin with counts as
// success.
bool removeDraft(const QString& path) { return !QFileInfo::exists(path) || QFile::remove(path); }

} // namespace vestrel::service

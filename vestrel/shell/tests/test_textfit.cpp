// Text that is never cut: every page of the window, built as the window builds it for
// each model, in every language file shipped in lang/, on the screen this run is given
// (VESTREL_TEST_SCREEN, "1366x768" unless told; QT_SCALE_FACTOR for high-density
// screens). Each label's, button's and box's text is measured with its own font and
// compared with the room it has; a text that is elided must carry the full one in its
// tool tip, and one that wraps must have the height for its lines.
#include "common/testsupport/scriptedprompts.h"
#include "common/testsupport/settingshome.h"

#include "base/languagefile.h"
#include "base/programstate.h"
#include "base/texts.h"
#include "board/serialthread.h"
#include "common/fonts.h"
#include "common/looks.h"
#include "common/prompts.h"
#include "history/backupviewer.h"
#include "parameters/comparedialog.h"
#include "parameters/revertdialog.h"
#include "shell/vestrel.h"
#include "shell/tests/pagewalk.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <cmath>

using namespace vestrel;

namespace {

QString plain(QString s) { return s.remove(QRegularExpression(QStringLiteral("&(?!&)"))); }

// The widest line of `s` in `fm`.
int widest(const QFontMetrics& fm, const QString& s)
{
    int w = 0;
    for (const QString& line : s.split(QLatin1Char('\n')))
        w = std::max(w, fm.horizontalAdvance(line));
    return w;
}

// What a widget's text needs beyond the room it has, in pixels (0 when it fits), and
// the text measured.
struct Need {
    int over = 0;
    QString text;
};

Need labelNeed(const QLabel* l)
{
    if (!l->pixmap().isNull() || l->text().isEmpty())
        return {};
    const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    QString s = l->text();
    if (l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(s))) {
        // Laid out as the label lays it out: no margin around the text.
        QTextDocument doc;
        doc.setDocumentMargin(0);
        doc.setDefaultFont(l->font());
        doc.setHtml(s);
        s = doc.toPlainText();
        if (l->wordWrap()) {
            doc.setTextWidth(room.width());
            return {int(std::ceil(doc.size().height())) - room.height(), s};
        }
        return {int(std::ceil(doc.idealWidth())) - room.width(), s};
    }
    const QFontMetrics fm = l->fontMetrics();
    if (l->wordWrap()) {
        const QRect need = fm.boundingRect(room, Qt::TextWordWrap | int(l->alignment()), s);
        // A word longer than the line (a file name, a path) runs past its edge.
        return {std::max(need.height() - room.height(), need.width() - room.width()), s};
    }
    const int lines = int(s.count(QLatin1Char('\n'))) + 1;
    const int over = std::max(widest(fm, s) - room.width(),
        lines * fm.height() - room.height() - fm.leading());
    return {over, s};
}

Need buttonNeed(const QAbstractButton* b)
{
    const QString s = plain(b->text());
    if (s.isEmpty())
        return {};
    const QFontMetrics fm = b->fontMetrics();
    int room = b->width();
    const QStyle* st = b->style();
    if (qobject_cast<const QCheckBox*>(b) || qobject_cast<const QRadioButton*>(b)) {
        room -= st->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, b)
                + st->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, b);
    } else if (const auto* t = qobject_cast<const QToolButton*>(b)) {
        if (t->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return {};
        if (t->toolButtonStyle() == Qt::ToolButtonTextBesideIcon && !t->icon().isNull())
            room -= t->iconSize().width() + 4;
        room -= 2;
    } else {
        if (!b->icon().isNull())
            room -= b->iconSize().width() + 4;
        room -= 4;
    }
    return {widest(fm, s) - room, s};
}

Need groupNeed(const QGroupBox* g)
{
    if (g->title().isEmpty())
        return {};
    // The title sits inside the frame, 8 pixels in, with 4 on either side.
    const int room = g->width() - 16 - (g->isCheckable() ? 20 : 0);
    return {QFontMetrics(g->font()).horizontalAdvance(plain(g->title())) - room, g->title()};
}

Need comboNeed(const QComboBox* c)
{
    if (c->currentText().isEmpty() || c->isEditable())
        return {};
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.editable = false;
    opt.currentText = c->currentText();
    const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField,
        c);
    return {c->fontMetrics().horizontalAdvance(c->currentText()) - field.width() - 2, c->currentText()};
}

Need lineNeed(const QLineEdit* e)
{
    if (e->text().isEmpty() || e->echoMode() != QLineEdit::Normal)
        return {};
    const QRect room = e->contentsRect();
    return {e->fontMetrics().horizontalAdvance(e->text()) - room.width() + 6, e->text()};
}

Need needOf(const QWidget* w)
{
    if (const auto* l = qobject_cast<const QLabel*>(w))
        return labelNeed(l);
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        return buttonNeed(b);
    if (const auto* g = qobject_cast<const QGroupBox*>(w))
        return groupNeed(g);
    if (const auto* c = qobject_cast<const QComboBox*>(w))
        return comboNeed(c);
    if (const auto* e = qobject_cast<const QLineEdit*>(w))
        return lineNeed(e);
    return {};
}

QString nameOf(const QWidget* w)
{
    QString path;
    for (const QObject* o = w; o; o = o->parent()) {
        if (!o->objectName().isEmpty() && !o->objectName().startsWith(QLatin1String("qt_"))) {
            path = o->objectName();
            break;
        }
    }
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()), path);
}

} // namespace

class TextFitTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SettingsHome> home_;
    QSize screen_;

    // The outermost scrolled area `w` is in; none for a widget outside any.
    static const QScrollArea* scrollAreaOf(const QWidget* w)
    {
        const QScrollArea* found = nullptr;
        for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
            if (const auto* area = qobject_cast<const QScrollArea*>(p))
                found = area;
        return found;
    }

    // Checks the widgets shown under `root`, going through every page of each stack it
    // holds; `page` names where they are.
    void check(QWidget* w, const QString& page, const QString& language, QStringList& cut)
    {
        const Need need = needOf(w);
        // Beyond the screen's edge: out of reach, unless it is in a scrolled area
        // that is on the screen itself.
        if (w->findChildren<QWidget*>().isEmpty()) {
            const QWidget* seen = w;
            if (const QScrollArea* area = scrollAreaOf(w))
                seen = area->viewport();
            const QRect r(seen->mapTo(seen->window(), QPoint(0, 0)), seen->size());
            if (!QRect(QPoint(0, 0), screen_).contains(r))
                cut << QStringLiteral("%1 | %2 | %3 | \"%6\" outside a %4x%5 screen")
                           .arg(page, nameOf(w), language)
                           .arg(screen_.width())
                           .arg(screen_.height())
                           .arg(needOf(w).text);
        }
        // An elided text says so: the tool tip gives the whole of it.
        if (const QString shown = need.text; shown.contains(QChar(0x2026))) {
            const QString head = shown.left(shown.indexOf(QChar(0x2026)));
            if (!w->toolTip().startsWith(head) || w->toolTip().startsWith(shown))
                cut << QStringLiteral("%1 | %2 | %3 | \"%4\" cut without its whole text in the tool tip")
                           .arg(page, nameOf(w), language, shown);
        }
        if (need.over > 0) {
            cut << QStringLiteral("%1 | %2 | %3 | \"%4\" needs %5 px more")
                       .arg(page, nameOf(w), language, need.text)
                       .arg(need.over);
        }
    }

    void walk(QWidget* root, const QString& language, QStringList& cut)
    {
        testing::walkPages(root, QString(),
            [&](QWidget* w, const QString& page) { check(w, page, language, cut); });
    }

    // Every other window shown (dialogs, the graph window), walked and closed.
    void walkWindows(QWidget* main, const QString& language, QStringList& cut)
    {
        QCoreApplication::processEvents();
        int shown = 0;
        // Held by guarded pointers: a window closed here may take others with it.
        QList<QPointer<QWidget>> tops;
        for (QWidget* top : QApplication::topLevelWidgets())
            tops << top;
        for (const QPointer<QWidget>& top : std::as_const(tops)) {
            if (!top || top == main || !top->isVisible() || qobject_cast<QMenu*>(top.data()))
                continue;
            ++shown;
            top->resize(top->size().boundedTo(screen_));
            QCoreApplication::processEvents();
            const QString name = QString::fromLatin1(top->metaObject()->className());
            testing::walkPages(top.data(), name,
                [&](QWidget* w, const QString& page) { check(w, page, language, cut); });
            top->close();
        }
        QCoreApplication::processEvents();
        if (shown < 2)
            cut << QStringLiteral("%1: %2 windows opened over the main one, not 2").arg(language).arg(shown);
    }

    // Walks `dialog` as it is shown, bounded by the screen.
    void walkDialog(QWidget* dialog, const QString& name, const QString& language, QStringList& cut)
    {
        dialog->show();
        dialog->resize(dialog->size().boundedTo(screen_));
        QCoreApplication::processEvents();
        testing::walkPages(dialog, name,
            [&](QWidget* w, const QString& page) { check(w, page, language, cut); });
        dialog->close();
    }

    // The real message boxes of the program, walked while they wait for an answer.
    void walkMessageBoxes(QWidget* parent, const QString& longText, const QString& language, QStringList& cut)
    {
        DialogPrompts prompts;
        const auto walkModal = [&](const QString& name) {
            QTimer::singleShot(0, this, [&, name] {
                if (QWidget* box = QApplication::activeModalWidget()) {
                    walkDialog(box, name, language, cut);
                    if (auto* d = qobject_cast<QDialog*>(box))
                        d->reject();
                } else {
                    cut << QStringLiteral("%1: %2 was not shown").arg(language, name);
                }
            });
        };
        walkModal(QStringLiteral("report"));
        prompts.report(parent, Prompts::Warning, text(410), longText);
        walkModal(QStringLiteral("confirm"));
        prompts.confirm(parent, longText);
        walkModal(QStringLiteral("retry"));
        prompts.retry(parent, longText);
    }

    QStringList languages()
    {
        QStringList files;
        const QDir dir(qEnvironmentVariable("VESTREL_SOURCE_DIR") + QStringLiteral("/lang"));
        for (const QString& f : dir.entryList({QStringLiteral("*.lng")}, QDir::Files, QDir::Name))
            files << dir.filePath(f);
        return files;
    }

private slots:
    void init()
    {
        home_ = std::make_unique<SettingsHome>();
        textTable = defaultTexts();
    }
    void cleanup()
    {
        home_.reset();
        textTable = defaultTexts();
        modelType.store(NoModel);
    }

    void everyPageInEveryLanguageFits_data()
    {
        QTest::addColumn<int>("model");
        QTest::newRow("SOLIS") << int(Solis);
        QTest::newRow("UNDA") << int(Unda);
        QTest::newRow("VENTO-DUCT") << int(VentoDuct);
    }

    void everyPageInEveryLanguageFits()
    {
        QFETCH(int, model);
        const QStringList files = languages();
        QVERIFY2(files.size() >= 2, "the language files are not found");
        SerialThread thread;
        testing::ScriptedPrompts prompts;
        prompts.otherwise = true;
        Vestrel window(thread);
        window.setPrompts(&prompts);
        modelType.store(model);
        window.buildModelPages();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The window as it opens on that screen: never larger than the screen.
        window.resize(window.size().boundedTo(screen.size()));
        screen_ = screen.size();
        QStringList cut;
        const QString recording = qEnvironmentVariable("VESTREL_SOURCE_DIR")
                                  + QStringLiteral("/vestrel/graphs/fuzz/corpus/fuzz_recording/solis.csv");
        for (const QString& file : files) {
            QVERIFY(loadLanguageFile(file));
            window.applyTexts();
            window.applyParameterTexts(1);
            const QString language = QFileInfo(file).baseName();
            walk(window.centralWidget(), language, cut);
            // The windows opened over it: the change history and a recording's graphs.
            for (QToolButton* b : window.findChildren<QToolButton*>())
                if (b->text() == text(410) && !b->menu()) // the history menu's own button pops up
                    b->click();
            window.openRecording(recording);
            walkWindows(&window, language, cut);
        }
        // And a language yet to come, whose texts run 40 % longer than the English ones
        // (as German and French ones often do).
        textTable = defaultTexts();
        for (QString& t : textTable)
            if (t.size() > 2)
                t += QString(t.size() * 2 / 5, QLatin1Char('x'));
        window.applyTexts();
        window.applyParameterTexts(1);
        walk(window.centralWidget(), QStringLiteral("English+40%"), cut);
        // The largest text size, in the light look, applied to the open window.
        textTable = defaultTexts();
        applyLooks(Look::Light, 200);
        window.applyTexts();
        window.applyParameterTexts(1);
        walk(window.centralWidget(), QStringLiteral("English, text at 200 %"), cut);
        applyLooks(Look::Dark, 100);
        window.close();
        cut.removeDuplicates();
        if (!cut.isEmpty())
            qWarning().noquote() << QStringLiteral("\n") + cut.join(QLatin1Char('\n'));
        QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("%1 texts cut on a %2x%3 screen")
                                               .arg(cut.size())
                                               .arg(screen.width())
                                               .arg(screen.height())));
    }

    // The dialogs met on the way: Compare's table, the revert's, and the message boxes
    // with the longest text of each language.
    void everyDialogInEveryLanguageFits()
    {
        const QStringList files = languages();
        QVERIFY2(files.size() >= 2, "the language files are not found");
        QWidget parent;
        parent.resize(800, 600);
        parent.show();
        screen_ = QGuiApplication::primaryScreen()->availableGeometry().size();
        modelType.store(Solis);
        QStringList cut;
        const auto walkAll = [&](const QString& language) {
            const QList<CompareRow> rows{{0, 10, 12, true}, {1, std::nullopt, 3, false, true}};
            CompareDialog compare(Solis, rows, QStringLiteral("a-long-parameter-file-name-of-a-stove.par"), 2,
                CompareDialog::Writing::PageNotTheBoards, &parent);
            walkDialog(&compare, QStringLiteral("CompareDialog"), language, cut);
            RevertCheck check;
            check.row.position = 0;
            check.row.restore = QStringLiteral("10");
            check.row.expected = QStringLiteral("12");
            check.board = QStringLiteral("13");
            check.state = RevertCheck::ChangedSince;
            RevertProblem problem;
            problem.why = RevertProblem::BeforeUnknown;
            RevertDialog revert(Solis, {check}, {problem}, &parent);
            walkDialog(&revert, QStringLiteral("RevertDialog"), language, cut);
            // A stove's backup as the stoves page keeps it: a long serial and file name.
            history::Record backup;
            backup.kind = QStringLiteral("parameterBackup");
            backup.serial = QStringLiteral("SN-2026-0012345678-ABCDEFGH");
            backup.model = QStringLiteral("SOLIS");
            backup.happened = QDateTime(QDate(2027, 1, 5), QTime(1, 30), Qt::UTC);
            backup.fileName = QStringLiteral(
                "SN-2026-0012345678-ABCDEFGH_SOLIS_2027-01-05_01-30-00_before-update.prm");
            backup.body.insert(QStringLiteral("modelType"), int(Solis));
            history::BackupViewer viewer(backup, &parent);
            walkDialog(&viewer, QStringLiteral("BackupViewer"), language, cut);
            QString longest;
            for (const QString& t : std::as_const(textTable))
                if (t.size() > longest.size() && t.size() < 400)
                    longest = t;
            walkMessageBoxes(&parent, longest, language, cut);
        };
        for (const QString& file : files) {
            QVERIFY(loadLanguageFile(file));
            walkAll(QFileInfo(file).baseName());
        }
        // A language whose texts run 40 % longer than the English ones, and the largest
        // text size in the light look.
        textTable = defaultTexts();
        for (QString& t : textTable)
            if (t.size() > 2)
                t += QString(t.size() * 2 / 5, QLatin1Char('x'));
        walkAll(QStringLiteral("English+40%"));
        textTable = defaultTexts();
        applyLooks(Look::Light, 200);
        walkAll(QStringLiteral("English, text at 200 %"));
        applyLooks(Look::Dark, 100);
        cut.removeDuplicates();
        if (!cut.isEmpty())
            qWarning().noquote() << QStringLiteral("\n") + cut.join(QLatin1Char('\n'));
        QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("%1 texts cut in the dialogs").arg(cut.size())));
    }
};

// The screen is set before the application starts: the offscreen platform takes its
// screens from a configuration file.
int main(int argc, char** argv)
{
    QTemporaryDir dir;
    const QByteArray size = qEnvironmentVariableIsSet("VESTREL_TEST_SCREEN") ? qgetenv("VESTREL_TEST_SCREEN")
                                                                             : QByteArray("1366x768");
    const QList<QByteArray> wh = size.split('x');
    QFile config(dir.filePath(QStringLiteral("screens.json")));
    if (wh.size() != 2 || !config.open(QIODevice::WriteOnly))
        return 2;
    config.write(QByteArray(R"({"screens": [{"name": "test", "x": 0, "y": 0, "width": )") + wh[0]
                 + R"(, "height": )" + wh[1] + R"(, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
    QApplication app(argc, argv);
    useMetricCompatibleArial();
    TextFitTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_textfit.moc"

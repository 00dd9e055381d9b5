// The real dialogs behind the prompts: each question offers its two buttons with the
// right default and answers true only for the first; each report kind has its icon.
#include "common/prompts.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include <functional>

using vestrel::DialogPrompts;
using vestrel::Prompts;

namespace {

// What the box showed, copied while it was open: the prompts keep their boxes on the stack, so
// nothing of them is left once the call returns.
struct Seen {
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton preferred = QMessageBox::NoButton;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString informative, text;
};

// Runs `show`, which opens a message box, and presses `press` on that box once it is up.
Seen answer(const std::function<void()>& show, QMessageBox::StandardButton press)
{
    Seen seen;
    // show() does not return until the box is closed, so the press has to come from a timer that
    // fires inside the box's own event loop. The timer must therefore be started before show().
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The box is not up yet, or the active modal widget is no message box: look again at the
        // next tick, 10 ms later.
        if (!box)
            return;
        // Stopped before the click, so that no later tick can act on the box again.
        poll.stop();
        seen.buttons = box->standardButtons();
        seen.preferred = box->standardButton(box->defaultButton());
        seen.icon = box->icon();
        seen.informative = box->informativeText();
        seen.text = box->text();
        // Ends the box's exec() and so lets show() return. `press` must be one of the buttons the
        // box offers, since button() gives null for others.
        box->button(press)->click();
    });
    poll.start();
    show();
    return seen;
}

} // namespace

// Qt Test runs each test once per row of the function with the same name and _data, so questions()
// opens eight boxes (four rows, two presses each) and the report test four.
class PromptsTest : public QObject {
    Q_OBJECT

private slots:
    void questions_data()
    {
        // QFETCH in questions() finds the columns by these names and needs the same types.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("yes");
        QTest::addColumn<int>("no");
        QTest::addColumn<int>("preferred");
        QTest::newRow("confirm") << "confirm" << int(QMessageBox::Yes) << int(QMessageBox::No)
                                 << int(QMessageBox::No);
        QTest::newRow("ask, Yes preferred")
            << "ask yes" << int(QMessageBox::Yes) << int(QMessageBox::No) << int(QMessageBox::Yes);
        QTest::newRow("ask, No preferred")
            << "ask no" << int(QMessageBox::Yes) << int(QMessageBox::No) << int(QMessageBox::No);
        QTest::newRow("retry") << "retry" << int(QMessageBox::Retry) << int(QMessageBox::Abort)
                               << int(QMessageBox::Retry);
    }
    void questions()
    {
        QFETCH(QString, kind);
        QFETCH(int, yes);
        QFETCH(int, no);
        QFETCH(int, preferred);
        DialogPrompts prompts;
        const QString question = QStringLiteral("Go on?");
        // Both buttons are tried, since a prompt that gave the same answer for either would pass
        // with one press alone.
        for (const int press : {yes, no}) {
            bool result = false;
            const Seen seen = answer(
                [&] {
                if (kind == QLatin1String("confirm"))
                    result = prompts.confirm(nullptr, question);
                else if (kind == QLatin1String("retry"))
                    result = prompts.retry(nullptr, question);
                else
                    result = prompts.ask(nullptr, question, kind == QLatin1String("ask yes"));
                },
                QMessageBox::StandardButton(press));
            // The buttons are bit flags, so equality also rules out a third one: Yes (0x4000) and
            // No (0x10000) must give exactly 0x14000.
            QCOMPARE(int(seen.buttons), yes | no);
            QCOMPARE(int(seen.preferred), preferred);
            QCOMPARE(seen.informative, question);
            QCOMPARE(result, press == yes);
        }
    }

    void reportsHaveTheIconOfTheirKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("icon");
        QTest::newRow("information") << int(Prompts::Information) << int(QMessageBox::Information);
        QTest::newRow("warning") << int(Prompts::Warning) << int(QMessageBox::Warning);
        QTest::newRow("critical") << int(Prompts::Critical) << int(QMessageBox::Critical);
        QTest::newRow("plain") << int(Prompts::Plain) << int(QMessageBox::NoIcon);
    }
    void reportsHaveTheIconOfTheirKind()
    {
        QFETCH(int, kind);
        QFETCH(int, icon);
        DialogPrompts prompts;
        const Seen seen = answer(
            [&] {
            prompts.report(nullptr, Prompts::Kind(kind), QStringLiteral("FxComm"),
                QStringLiteral("line lost"));
            },
            QMessageBox::Ok);
        QCOMPARE(int(seen.icon), icon);
        // In the plain row the expected icon equals the initial value in Seen, so the text and the
        // button are what prove that a box was really read.
        QCOMPARE(seen.text, QStringLiteral("line lost"));
        QCOMPARE(int(seen.buttons), int(QMessageBox::Ok));
    }
};

// Supplies a main() with a QApplication, which the message boxes need.
QTEST_MAIN(PromptsTest)
#include "test_prompts.moc"

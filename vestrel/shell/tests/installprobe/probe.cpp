// A probe that looks at the INSTALLED program from the inside, for scripts/check-install.sh.
// It is a Qt generic plugin, loaded by the program's own Qt when started with
//   QT_PLUGIN_PATH=<build>/plugins QT_QPA_GENERIC_PLUGINS=vestrelprobe vestrel
// and knows the program only by its widgets' object names. It writes what it saw as
// key=value lines to $VESTREL_PROBE_REPORT:
//   startup.message   a message box shown at start (then closed), if any
//   title, cwd, languages, setup.before
//   windows           the titles of the other windows shown (a recording's graph)
//   dialog.before.dir, dialog.before.lookin   the GRAPHICS file dialog (then cancelled)
//   setup.after, dialog.after.lookin          the same after choosing Italiano
//   quit.text, quit.buttons                   the quit question (No, then Yes)
//   quit.no.keeps                             "yes" when No kept the window open
//   error                                     what went wrong, if anything
// With VESTREL_PROBE_BOARD=1 it opens TEST HW instead of the file dialogs and notes
//   board.model, or board.message when a message box came instead.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGenericPlugin>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>

namespace {

// A caption as it reads: the underline of its Alt letter ("&") left out.
QString caption(const QToolButton* button)
{
    QString t = button->text();
    t.replace(QLatin1String("&&"), QChar(1));
    t.remove(QLatin1Char('&'));
    return t.replace(QChar(1), QLatin1Char('&'));
}

class Probe : public QObject {
public:
    Probe()
    {
        connect(&tick_, &QTimer::timeout, this, &Probe::step);
        tick_.start(100);
        QTimer::singleShot(90000, this, [this] { fail(QStringLiteral("time-out at step %1").arg(step_)); });
    }

private:
    QWidget* window() const
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMainWindow*>(w) && w->isVisible())
                return w;
        return nullptr;
    }
    template <typename T> T* child(const char* name) const
    {
        QWidget* w = window();
        return w ? w->findChild<T*>(QLatin1String(name)) : nullptr;
    }
    template <typename T> T* modal() const { return qobject_cast<T*>(QApplication::activeModalWidget()); }
    void note(const QString& key, const QString& value)
    {
        report_ += key + QLatin1Char('=') + QString(value).replace(QLatin1Char('\n'), QLatin1Char(' '))
                   + QLatin1Char('\n');
    }
    void save()
    {
        QFile out(qEnvironmentVariable("VESTREL_PROBE_REPORT"));
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(report_.toUtf8());
    }
    void fail(const QString& why)
    {
        note(QStringLiteral("error"), why);
        save();
        QCoreApplication::exit(3);
    }
    // Clicks later, from the event loop: the click may open a modal dialog.
    static void clickLater(QAbstractButton* b)
    {
        QTimer::singleShot(0, b, [b] { b->click(); });
    }
    bool fileDialog(const QString& which)
    {
        QFileDialog* d = modal<QFileDialog>();
        if (!d)
            return false;
        if (which == QLatin1String("before"))
            note(QStringLiteral("dialog.before.dir"), d->directory().absolutePath());
        const QLabel* lookIn = d->findChild<QLabel*>(QStringLiteral("lookInLabel"));
        note(QStringLiteral("dialog.%1.lookin").arg(which), lookIn ? lookIn->text() : QString());
        d->reject();
        return true;
    }

    void step()
    {
        switch (step_) {
        case 0: // the window is up; a message at start is noted and closed
            if (QMessageBox* box = modal<QMessageBox>()) {
                note(QStringLiteral("startup.message"), box->text());
                box->accept();
                return;
            }
            if (!window() || QApplication::activeModalWidget())
                return;
            note(QStringLiteral("title"), window()->windowTitle());
            {
                QStringList others;
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->isVisible() && w != window())
                        others << w->windowTitle();
                note(QStringLiteral("windows"), others.join(QLatin1Char('|')));
            }
            note(QStringLiteral("cwd"), QDir::currentPath());
            if (auto* languages = child<QComboBox>("languageComboBox")) {
                QStringList names;
                for (int i = 0; i < languages->count(); ++i)
                    names << languages->itemText(i);
                note(QStringLiteral("languages"), names.join(QLatin1Char(',')));
            }
            if (!child<QToolButton>("setupToolButton") || !child<QToolButton>("graphicsToolButton"))
                return fail(QStringLiteral("no setup or graphics button"));
            note(QStringLiteral("setup.before"), caption(child<QToolButton>("setupToolButton")));
            if (qEnvironmentVariableIntValue("VESTREL_PROBE_BOARD") == 1) {
                if (!child<QToolButton>("testHWToolButton"))
                    return fail(QStringLiteral("no TEST HW button"));
                clickLater(child<QToolButton>("testHWToolButton"));
                step_ = 20;
                return;
            }
            clickLater(child<QToolButton>("graphicsToolButton"));
            ++step_;
            return;
        case 20: // the board page: identified, or a message box says why not
            if (QMessageBox* box = modal<QMessageBox>()) {
                note(QStringLiteral("board.message"), box->text());
                box->accept();
                step_ = 4;
                return;
            }
            if (const QLabel* model = child<QLabel>("modelValue"); model && !model->text().isEmpty()) {
                note(QStringLiteral("board.model"), model->text());
                step_ = 4;
            }
            return;
        case 1:
            if (fileDialog(QStringLiteral("before")))
                ++step_;
            return;
        case 2: {
            if (QApplication::activeModalWidget())
                return;
            auto* languages = child<QComboBox>("languageComboBox");
            const int italiano = languages ? languages->findText(QStringLiteral("Italiano")) : -1;
            if (italiano < 0) { // no language files: nothing to switch to
                note(QStringLiteral("setup.after"), QString());
                step_ = 4;
                return;
            }
            languages->setCurrentIndex(italiano);
            emit languages->textActivated(languages->itemText(italiano)); // as a user's pick
            note(QStringLiteral("setup.after"), caption(child<QToolButton>("setupToolButton")));
            clickLater(child<QToolButton>("graphicsToolButton"));
            ++step_;
            return;
        }
        case 3:
            if (fileDialog(QStringLiteral("after")))
                ++step_;
            return;
        case 4: // the quit question, answered No
        case 6: // and Yes
            if (QApplication::activeModalWidget())
                return;
            QTimer::singleShot(0, window(), [w = window()] { w->close(); });
            ++step_;
            return;
        case 5:
        case 7: {
            QMessageBox* box = modal<QMessageBox>();
            if (!box)
                return;
            if (step_ == 5) {
                note(QStringLiteral("quit.text"), box->informativeText());
                QStringList buttons;
                for (QAbstractButton* b : box->buttons())
                    buttons << b->text();
                note(QStringLiteral("quit.buttons"), buttons.join(QLatin1Char('|')));
                box->button(QMessageBox::No)->click();
                QTimer::singleShot(500, this, [this] {
                    note(QStringLiteral("quit.no.keeps"),
                        window() ? QStringLiteral("yes") : QStringLiteral("no"));
                    step_ = 6;
                });
                step_ = 100; // waiting for the check above
                return;
            }
            save();
            tick_.stop();
            box->button(QMessageBox::Yes)->click();
            return;
        }
        default: return;
        }
    }

    QTimer tick_;
    int step_ = 0;
    QString report_;
};

} // namespace

class ProbePlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "probe.json")
public:
    QObject* create(const QString& key, const QString&) override
    {
        return key.compare(QLatin1String("vestrelprobe"), Qt::CaseInsensitive) == 0 ? new Probe : nullptr;
    }
};

#include "probe.moc"

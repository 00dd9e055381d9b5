#include "shell/connection.h"

#include "board/boardlink.h"
#include "board/linkstate.h"
#include "board/serialthread.h"
#include "common/formwidgets.h"
#include "common/prompts.h"
#include "common/shell.h"
#include "fxcomm.h"
#include "parameters/parametertable.h"
#include "base/boardnames.h"
#include "base/portaccess.h"
#include "base/programstate.h"
#include "base/settingskeys.h"
#include "base/texts.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMutexLocker>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QThread>


using namespace vestrel;

namespace {

// Where the link library's messages go: the prompts of the connection made last, the
// dialogs while there is none.
vestrel::Prompts*& linkPrompts()
{
    static vestrel::Prompts* p = nullptr;
    return p;
}

vestrel::Prompts& linkTarget()
{
    static vestrel::DialogPrompts dialogs;
    vestrel::Prompts* p = linkPrompts();
    return p ? *p : dialogs;
}

QString applicationCaption() { return QString::fromLatin1(settings::applicationName); }

// "Communication error with the board. Make sure: ..." from the text table.
QString communicationErrorText()
{
    return text(147) + QStringLiteral(".\n") + text(148) + QStringLiteral(":\n - ") + text(149).toLower()
           + QStringLiteral(";\n - ") + text(150).toLower() + QStringLiteral(";\n - ") + text(151).toLower()
           + QStringLiteral(" \"") + text(17).toLower() + QStringLiteral("\".");
}

// The small frameless window that tells what the first visit to a board page is doing.
class ProgressWindow {
public:
    ProgressWindow(QWidget* mainWindow, int maximum)
        : window_(new QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowTitleHint))
    {
        window_->setAttribute(Qt::WA_DeleteOnClose);
        window_->setObjectName(QStringLiteral("boardProgressWindow"));
        window_->setFixedSize(348, 51);
        // Centred over the main window (whose top-left corner is the origin when it sits
        // at the screen's corner).
        const QRect main = mainWindow ? mainWindow->geometry() : QRect(0, 0, 348, 51);
        window_->move(main.x() + (main.width() - 348) / 2, main.y() + (main.height() - 51) / 2);
        bar_ = new QProgressBar(window_);
        bar_->setGeometry(10, 10, 331, 31);
        bar_->setRange(0, maximum);
        bar_->setValue(0);
    }
    ~ProgressWindow() { close(); }
    void title(int textIndex)
    {
        if (window_) {
            // The window has no title bar: the bar shows the title as its text too.
            window_->setWindowTitle(text(textIndex) + QStringLiteral("..."));
            bar_->setFormat(window_->windowTitle());
            QCoreApplication::processEvents();
        }
    }
    void show()
    {
        window_->show();
        QCoreApplication::processEvents();
    }
    void step(int value)
    {
        if (window_) {
            bar_->setValue(value);
            QCoreApplication::processEvents();
        }
    }
    void close()
    {
        if (window_)
            window_->close(); // deletes itself
    }

private:
    QPointer<QWidget> window_;
    QProgressBar* bar_ = nullptr;
};

} // namespace

BoardConnection::BoardConnection(vestrel::Shell& shell, View view, vestrel::Prompts& prompts)
    : shell_(shell), view_(std::move(view)), prompts_(&prompts)
{
    linkPrompts() = prompts_;
    SetMessageHandler(&BoardConnection::showLinkMessage);
}

BoardConnection::~BoardConnection()
{
    if (linkPrompts() == prompts_)
        linkPrompts() = nullptr;
}

void BoardConnection::setPrompts(vestrel::Prompts& prompts)
{
    if (linkPrompts() == prompts_)
        linkPrompts() = &prompts;
    prompts_ = &prompts;
}

void BoardConnection::report(const QString& message)
{
    prompts_->report(view_.window, Prompts::Critical, applicationCaption(), message);
}

void BoardConnection::showLinkMessage(const char* caption, const char* text)
{
    const QString c = QString::fromLocal8Bit(caption ? caption : "FxComm");
    const QString t = QString::fromLocal8Bit(text ? text : "");
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    const auto show = [c, t] { linkTarget().report(nullptr, Prompts::Plain, c, t); };
    if (QThread::currentThread() == app->thread())
        show();
    else
        QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
}

QString describePortDevice(const QString& device)
{
    const QString real = QFileInfo(device).canonicalFilePath();
    QString out = device;
    if (!real.isEmpty() && real != device)
        out += QStringLiteral(" (%1)").arg(real);
    // /sys/class/tty/<name>/device leads into the USB interface; the adapter's maker and
    // product are a level or two above it.
    const QString name = QFileInfo(real.isEmpty() ? device : real).fileName();
    QString dir = QFileInfo(QStringLiteral("/sys/class/tty/%1/device").arg(name)).canonicalFilePath();
    for (int up = 0; !dir.isEmpty() && up < 4; ++up, dir = QFileInfo(dir).path()) {
        QFile product(dir + QStringLiteral("/product"));
        if (!product.open(QIODevice::ReadOnly))
            continue;
        QFile maker(dir + QStringLiteral("/manufacturer"));
        QString text = QString::fromUtf8(product.readAll()).trimmed();
        if (maker.open(QIODevice::ReadOnly))
            text = QString::fromUtf8(maker.readAll()).trimmed() + QLatin1Char(' ') + text;
        return out + QStringLiteral(": ") + text.trimmed();
    }
    return out;
}

QString portAccessProblem(const QString& device)
{
    const PortAccess access = portAccess(device);
    switch (access.problem) {
    case PortAccess::None: return {};
    case PortAccess::NoPermission: return text(333).arg(device);
    case PortAccess::LogInAgain: return text(335).arg(device, access.group);
    case PortAccess::JoinGroup: return text(334).arg(device, access.group);
    }
    return {};
}

QStringList BoardConnection::probePorts(QComboBox* comComboBox)
{
    shell_.pollingThread().setMode(SerialThread::Stopped);
    if (connected_) {
        {
            QMutexLocker lock(&portMutex());
            ClearComm();
        }
        closeBoardPort();
    }
    if (!comComboBox)
        return {};
    comComboBox->clear();
    QStringList problems;
    for (int n = 0; n < 16; ++n) {
        int result;
        {
            QMutexLocker lock(&portMutex());
            result = OpenComm(n, 9600, 1, 1, 1, 1);
            if (result >= 0) {
                ClearComm();
                CloseComm();
            }
        }
        const QString device = portDevice(n);
        if (result < 0) {
            const QString problem = portAccessProblem(device);
            if (!problem.isEmpty())
                problems << portName(n) + QStringLiteral(": ") + problem;
            continue;
        }
        comComboBox->addItem(portName(n));
        comComboBox->setItemData(comComboBox->count() - 1, describePortDevice(device), Qt::ToolTipRole);
    }
    const int stored = settings::readInt(settings::com, settings::defaultCom);
    comComboBox->setCurrentIndex(comComboBox->findText(portName(stored)));
    return problems;
}

int BoardConnection::openBoardPort()
{
    const int com = settings::readInt(settings::com, settings::defaultCom);
    const int baud = settings::readInt(settings::baudRate, settings::defaultBaudRate);
    const int delay = settings::readDelay(); // what the setup page shows
    const int result = openBoardLink(com, baud, delay, settings::readText(settings::comDevice, QString()));
    connected_ = result == 0;
    if (!connected_) {
        report(QStringLiteral("%1 %2").arg(text(62), portName(com)));
        return result;
    }
    return 0;
}

void BoardConnection::closeBoardPort()
{
    closeBoardLink();
    connected_ = false;
}

void BoardConnection::identifyBoard(int& page)
{
    SerialThread& thread = shell_.pollingThread();
    if (!thread.isRunning())
        thread.start();
    if (connected_)
        closeBoardPort();
    if (openBoardPort() != 0) {
        page = Shell::Home;
        return;
    }
    const BoardIdentity id = readBoardIdentity();
    if (!id.valid) {
        page = Shell::Home;
        report(communicationErrorText());
        return;
    }
    modelType.store(id.modelType);
    LinkState::instance().identified(id); // the board a reconnection must find again
    showIdentity(id.modelType, id.version, id.revision);
}

void BoardConnection::showIdentity(int type, const QString& version, const QString& revision)
{
    const QString model = modelTypeName(type, true).toUpper();
    for (const IdentificationLabels* labels : view_.identity) {
        labels->modelValue->setText(model);
        labels->versionValue->setText(version);
        labels->revisionValue->setText(revision);
    }
}

void BoardConnection::applySmallScreenStyle()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || screen->geometry().width() >= 1173)
        return;
    const QString style = QStringLiteral("font: 8pt Arial;");
    for (QWidget* w : view_.smallScreen)
        w->setStyleSheet(style);
    if (view_.parameterPages) {
        const int pages = modelConstant(modelType.load(), QStringLiteral("PARPAGES"));
        const QList<QGroupBox*> boxes = view_.parameterPages();
        for (int p = 0; p < pages && p < boxes.size(); ++p)
            boxes[p]->setStyleSheet(style);
    }
    if (QWidget* window = view_.window) {
        // Fit the smaller pages, but never shrink below the current size: the home
        // page's icons would move under the technician's pointer.
        const QSize before = window->size();
        window->adjustSize();
        window->resize(window->size().expandedTo(before));
    }
}

void BoardConnection::enterBoardPage(int& page)
{
    bool builtNow = false;
    if (shell_.pagesBuilt() && LinkState::instance().state() == LinkState::OtherBoard) {
        // Another board came back on the port: it says who it is before a page works
        // with it.
        identifyBoard(page);
        if (page == Shell::Home)
            return;
    }
    if (!shell_.pagesBuilt()) {
        ProgressWindow progress(view_.window, page == Shell::Parameters ? 2 : 3);
        progress.title(152);
        progress.show();
        identifyBoard(page);
        progress.step(1);
        if (page != Shell::Home && modelType.load() != NoModel) {
            progress.title(153);
            shell_.buildModelPages();
            builtNow = true;
            applySmallScreenStyle();
            progress.step(2);
            if (page == Shell::TestHw) {
                progress.title(154);
                shell_.prepareTestPage();
                progress.step(3);
            } else if (page == Shell::Debug) {
                progress.title(155);
                shell_.prepareStatusPage();
                progress.step(3);
            }
        }
        progress.close();
    }
    if (!connected_)
        openBoardPort();
    if (page != Shell::Home && !builtNow && connected_) {
        if (page == Shell::TestHw)
            shell_.prepareTestPage();
        else if (page == Shell::Debug)
            shell_.prepareStatusPage();
    }
}

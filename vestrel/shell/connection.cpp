#include "shell/connection.h"

#include "board/boardlink.h"
#include "board/linkstate.h"
#include "board/preflight.h"
#include "board/serialthread.h"
#include "common/formwidgets.h"
#include "common/linkbanner.h"
#include "common/prompts.h"
#include "common/shell.h"
#include "fxcomm.h"
#include "parameters/parametertable.h"
#include "base/boardnames.h"
#include "base/netline.h"
#include "base/portaccess.h"
#include "base/programstate.h"
#include "base/settingskeys.h"
#include "base/texts.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QSignalBlocker>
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
    return listPorts(comComboBox);
}

namespace {

// The USB serial adapters by their stable names ("/dev/serial/by-id/usb-..."), sorted.
QStringList adaptersById()
{
    QStringList out;
    const QDir dir(QString::fromLatin1(BoardConnection::byIdFolder));
    for (const QString& name : dir.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        out << dir.filePath(name);
    return out;
}

// The port slot for an adapter chosen by name: the COM number its device has in the
// usual table when it has one (COM5-12 for ttyUSB0-7, COM13-16 for ttyACM0-3), else COM5.
int slotFor(const QString& device)
{
    const QString real = QFileInfo(device).canonicalFilePath();
    for (int n = 0; n < 16; ++n)
        if (!real.isEmpty() && defaultPortDevice(n) == real)
            return n;
    return 4;
}

} // namespace

QStringList BoardConnection::listPorts(QComboBox* comComboBox)
{
    if (!comComboBox)
        return {};
    const QSignalBlocker quiet(comComboBox); // a new list is no choice of the user's
    comComboBox->clear();
    QStringList problems;
    const auto add = [&](const QString& text, int port, const QString& device, const QString& tip) {
        comComboBox->addItem(text);
        const int i = comComboBox->count() - 1;
        comComboBox->setItemData(i, port, portRole);
        comComboBox->setItemData(i, device, deviceRole);
        comComboBox->setItemData(i, tip, Qt::ToolTipRole);
    };
    for (int n = 0; n < 16; ++n) {
        // A port given a network line (FXCOMM_COM<n>) is listed untried: trying it would
        // take the server's line, or wait for a server that is away.
        if (isNetworkLine(portDevice(n))) {
            add(portName(n), n, QString(), portDevice(n));
            continue;
        }
        int result;
        {
            QMutexLocker lock(&portMutex());
            SetCommDevice(n, nullptr); // the port's own device, not a chosen adapter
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
        add(portName(n), n, QString(), describePortDevice(device));
    }
    // An adapter by its own name: found again whatever ttyUSB number it comes back as.
    for (const QString& adapter : adaptersById())
        add(text(476).arg(QFileInfo(adapter).fileName()), slotFor(adapter), adapter,
            describePortDevice(adapter));

    // A network serial server: the one chosen, else the one used last.
    const int stored = settings::readInt(settings::com, settings::defaultCom);
    const QString chosenDevice = settings::readText(settings::comDevice, QString());
    const QString server =
        isNetworkLine(chosenDevice) ? chosenDevice : settings::readText(settings::networkServer, QString());
    add(text(880), networkSlot, server, server.isEmpty() ? text(883) : server);
    comComboBox->setItemData(comComboBox->count() - 1, true, networkRole);

    // The chosen port; while it is missing it stays in the list, marked.
    int chosen = -1;
    for (int i = 0; i < comComboBox->count() && chosen < 0; ++i)
        if (chosenDevice.isEmpty() ? comComboBox->itemData(i, deviceRole).toString().isEmpty()
                                         && !comComboBox->itemData(i, networkRole).toBool()
                                         && comComboBox->itemData(i, portRole).toInt() == stored
                                   : comComboBox->itemData(i, deviceRole).toString() == chosenDevice)
            chosen = i;
    // The list holds the present ports only and selects none when the chosen one is
    // missing; the box then says which one that is and that it is not there.
    QString missing;
    if (chosen < 0 && (stored >= 0 || !chosenDevice.isEmpty()))
        missing = text(475).arg(
            chosenDevice.isEmpty() ? portName(stored) : text(476).arg(QFileInfo(chosenDevice).fileName()));
    comComboBox->setPlaceholderText(missing);
    comComboBox->setCurrentIndex(chosen);
    // What may get in the way of the chosen port, each with its fix.
    const QString device = chosenDevice.isEmpty() ? portDevice(stored) : chosenDevice;
    problems += portFindings(device);
    problems.removeDuplicates();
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
        const QString device = settings::readText(settings::comDevice, QString());
        report(QStringLiteral("%1 %2").arg(text(62),
            isNetworkLine(device) ? networkLineName(device) : portName(com)));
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
        LinkState& link = LinkState::instance();
        const BoardIdentity pagesBoard = link.identity();
        const int pagesModel = modelType.load();
        identifyBoard(page);
        if (page == Shell::Home)
            return;
        if (modelType.load() != pagesModel) {
            // The pages are made once a run, for the first model: a board of another
            // model is left alone (nothing but the identification went to it).
            const BoardIdentity found = link.identity();
            modelType.store(pagesModel);
            link.identified(pagesBoard);
            link.otherBoard(found);
            showIdentity(pagesModel, pagesBoard.version, pagesBoard.revision);
            report(text(486).arg(found.modelName, pagesBoard.modelName));
            page = Shell::Home;
            return;
        }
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

void BoardConnection::followLink(Pages pages)
{
    pages_ = std::move(pages);
    LinkState& link = LinkState::instance();
    QObject::connect(
        &link, &LinkState::reconnected, &linkNews_, [this] { resumeAfterReconnection(); },
        Qt::QueuedConnection);
    QObject::connect(
        &link, &LinkState::anotherBoard, &linkNews_, [this] { leaveAnotherBoard(); }, Qt::QueuedConnection);
    QObject::connect(
        &link, &LinkState::answeringAgain, &linkNews_, [this](qint64 silentMs) { answeringAgain(silentMs); },
        Qt::QueuedConnection);
}

void BoardConnection::resumeAfterReconnection()
{
    // The status page's polling and a recording go on by themselves; a board back from
    // an unplugged adapter may have been switched off meanwhile, so the test page starts
    // over: test mode, every output off.
    if (pages_.current() == Shell::TestHw && shell_.pagesBuilt())
        shell_.prepareTestPage();
}

void BoardConnection::answeringAgain(qint64 silentMs)
{
    // A board switched off and on starts again out of test mode: after a silence that
    // long the page cannot tell, so it takes test mode again with every output off.
    constexpr qint64 restartSilenceMs = 1500;
    if (silentMs >= restartSilenceMs && pages_.current() == Shell::TestHw && shell_.pagesBuilt()
        && !pages_.navigating())
        shell_.prepareTestPage();
}

void BoardConnection::leaveAnotherBoard()
{
    // Nothing is sent to a board the pages were not made for: the test page is left
    // without a word to it, a recording ends, and the window goes home. A board page
    // asks the board who it is before it works with it.
    const LinkState& link = LinkState::instance();
    const int page = pages_.current();
    if (page != Shell::TestHw && page != Shell::Parameters && page != Shell::Debug)
        return;
    shell_.pollingThread().setMode(SerialThread::Idle);
    if (page == Shell::TestHw)
        pages_.abandonTest();
    pages_.endRecording();
    shell_.showPage(Shell::Home);
    prompts_->report(view_.window, Prompts::Warning, QCoreApplication::applicationName(),
        text(474).arg(boardDescription(link.otherIdentity()), boardDescription(link.identity())));
}

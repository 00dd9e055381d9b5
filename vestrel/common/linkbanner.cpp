/*
 * Shows the state of the link to the board as one coloured line of text. The look is worked out by
 * plain functions from a snapshot of the link, and the widget only applies it. Every trigger ends
 * in refresh(): a change of the link, the one-second clock, being shown, and the page's wish to
 * have the banner. An empty text means there is nothing to tell and hides the banner.
 */
#include "common/linkbanner.h"

#include "base/netline.h"
#include "base/texts.h"
#include "board/port.h"

namespace vestrel {

namespace {

QString clockTime(const QDateTime& t) { return t.toString(QStringLiteral("hh:mm:ss")); }

LinkBannerLook stateLook(const LinkState::Snapshot& link, const BoardIdentity& other)
{
    switch (link.state) {
    case LinkState::Live:
        return {text(470).arg(clockTime(link.lastAnswer)), QStringLiteral("rgb(90, 200, 90)")};
    case LinkState::NoAnswer:
        // Since the last answer, or since the port was opened when none came yet.
        return {
            text(471).arg(clockTime(
                link.lastAnswer.isValid() && link.lastAnswer > link.opened ? link.lastAnswer : link.opened)),
            QStringLiteral("rgb(255, 179, 0)")};
    case LinkState::Gone: return {text(472), QStringLiteral("rgb(255, 80, 60)")};
    case LinkState::OtherBoard:
        return {text(473).arg(boardDescription(other)), QStringLiteral("rgb(255, 80, 60)")};
    default: return {};
    }
}

} // namespace

QString boardDescription(const BoardIdentity& board)
{
    return QStringLiteral("%1 %2 %3").arg(board.modelName, board.version.trimmed(), board.revision);
}

LinkBannerLook linkBannerLook(const LinkState::Snapshot& link, const BoardIdentity& other,
    const QString& server)
{
    LinkBannerLook look = stateLook(link, other);
    // The server is added only to an existing text; wrapping an empty one would make it non-empty
    // and show a banner with no state.
    if (!server.isEmpty() && !look.text.isEmpty())
        look.text = text(882).arg(look.text, server);
    return look;
}

LinkBanner::LinkBanner(QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("linkBanner"));
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The clock is only set up here; showEvent starts it.
    clock_.setInterval(1000);
    connect(&clock_, &QTimer::timeout, this, &LinkBanner::refresh);
    connect(&LinkState::instance(), &LinkState::changed, this, &LinkBanner::refresh);
    refresh();
}

void LinkBanner::refresh()
{
    const LinkState& link = LinkState::instance();
    const QString device = lastPortSettings().device;
    const LinkBannerLook look = linkBannerLook(link.snapshot(), link.otherIdentity(),
        isNetworkLine(device) ? networkLineName(device) : QString());
    // Text and style are set only when they differ, which spares a repaint and a new style pass
    // every second.
    if (text() != look.text)
        setText(look.text);
    const QString style = QStringLiteral("color: %1; font-weight: bold;").arg(look.colour);
    if (styleSheet() != style)
        setStyleSheet(style);
    const bool show = wanted_ && !look.text.isEmpty();
    // isVisibleTo gives the banner's own setting even while its page is hidden. Showing the banner
    // calls refresh() again through showEvent; the setting matches by then, so the recursion ends
    // there.
    if (isVisibleTo(parentWidget()) != show)
        setVisible(show);
}

void LinkBanner::setWanted(bool wanted)
{
    wanted_ = wanted;
    refresh();
}

void LinkBanner::showEvent(QShowEvent* event)
{
    refresh();
    clock_.start();
    QLabel::showEvent(event);
}

void LinkBanner::hideEvent(QHideEvent* event)
{
    // Hidden, it has nothing to keep up to date: the link's changes show it again.
    clock_.stop();
    QLabel::hideEvent(event);
}

} // namespace vestrel

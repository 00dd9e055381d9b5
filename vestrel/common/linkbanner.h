// The link's state on the board pages: one line, never a box, that says whether the
// board answers ("live" with the time of its last answer), since when it has not, or
// that its device has gone and the program waits for it. It follows the link's state
// (board/linkstate.h) as that changes and moves the time on once a second while shown.
#pragma once

#include "board/linkstate.h"

#include <QLabel>
#include <QTimer>

namespace vestrel {

// The banner's text and colour for a state of the link (empty text for a closed port).
struct LinkBannerLook {
    QString text;
    QString colour; // a style sheet colour
};
// A board as a technician names it: "UNDA 1.24 12/03/13".
QString boardDescription(const BoardIdentity& board);
// `server` names the network serial server the line goes through ("host:port"), empty
// for a local port.
LinkBannerLook linkBannerLook(const LinkState::Snapshot& link, const BoardIdentity& other,
    const QString& server = QString());

class LinkBanner : public QLabel {
    Q_OBJECT
public:
    explicit LinkBanner(QWidget* parent = nullptr);
    // Shows the current state now (also called by the link's changes and the clock).
    void refresh();
    // Whether the page under it works with the board: only then the banner shows, and
    // only while there is something to say (the port is open).
    void setWanted(bool wanted);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer clock_;
    bool wanted_ = false;
};

} // namespace vestrel

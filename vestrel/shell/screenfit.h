// The window's pages inside a scrolled area that asks for the room its pages need, up to
// the screen: on a screen as large as the pages the window grows to them as before, and
// on a smaller one (an old laptop, a high scale factor) it stops at the screen's edge and
// every control stays reachable by scrolling.
#pragma once

#include <QScrollArea>

class ScreenBoundScrollArea : public QScrollArea {
public:
    explicit ScreenBoundScrollArea(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // The pages asking for another size (a longer text, a larger font) make the window
    // ask for it too.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The pages' size plus the frame, bounded by what the screen leaves for this area.
    QSize bounded(QSize pages) const;
};

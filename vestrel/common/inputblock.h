// Keeps the user's hands off a window while a board procedure that must not be
// interrupted runs on the window's thread (firmware update, and any other procedure
// that must finish what it started on the board).
#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace vestrel {

// While it lives, mouse, wheel, touch, keyboard and shortcut input to `window` (and to
// every widget inside it) is dropped, so no button can start a second procedure and no
// page can be left. Closing the window waits: the close is refused for now and asked
// again once the block ends. The procedure's own dialogs, which are windows of their
// own, stay usable. At its end the block first drops the input that piled up meanwhile
// (clicks made while the window could not answer), then lets input through again.
class InputBlock : public QObject {
    Q_OBJECT
public:
    explicit InputBlock(QWidget* window);
    ~InputBlock() override;
    InputBlock(const InputBlock&) = delete;
    InputBlock& operator=(const InputBlock&) = delete;

    // True while any block is in place.
    static bool active();
    // True when a close of the window came during the block.
    bool closeRequested() const { return closeRequested_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool insideWindow(QObject* object) const;

    QPointer<QWidget> window_;
    bool closeRequested_ = false;
};

} // namespace vestrel

// A box shows "ERR" (a failed read) or "----" (out of range after a refresh) only while
// it holds its minimum, so typing the minimum would change no value: the box would show
// "ERR" again and count as empty. The first key that edits such a box therefore starts
// a new value in an empty box and counts as an edit (`edited` marks the row).
#pragma once

#include <QObject>

#include <functional>

class QDoubleSpinBox;
class QKeyEvent;

class PlaceholderEditing : public QObject {
public:
    PlaceholderEditing(std::function<void(QDoubleSpinBox*)> edited, QObject* parent);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static bool editsText(const QKeyEvent& key);

    std::function<void(QDoubleSpinBox*)> edited_;
};

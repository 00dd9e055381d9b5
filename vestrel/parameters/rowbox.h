// The value box of a parameter row. A number outside the row's limits is kept as typed
// (a plain box drops the key that takes it out, so 500 in a box up to 99 becomes 50
// without a word) and refused when the entry ends: Return, leaving the box, or Set
// while it still shows the number. The page says why; the box goes back to what it
// showed before the entry.
#pragma once

#include <QDoubleSpinBox>
#include <functional>

class RowValueBox : public QDoubleSpinBox {
public:
    // refused gets the text typed; called after the box went back.
    RowValueBox(std::function<void(const QString&)> refused, QWidget* parent);

    // Whether the box shows a number outside its limits; if so, refuses it (the box goes
    // back, refused is called) and returns true.
    bool refuseOutOfRange();

    QValidator::State validate(QString& input, int& pos) const override;

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool outOfRange() const;

    std::function<void(const QString&)> refused_;
    QString before_; // what the box showed when the entry began
    double beforeValue_ = 0;
    QString beforeSpecial_;
    bool editing_ = false;
};

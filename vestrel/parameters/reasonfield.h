// The reason field beside the tools that write to the board: what is typed is the
// session's reason (changereason.h), recorded with every change from then on, and shown
// again wherever such a field is. While a service visit runs it shows the visit's
// reason, not to be typed over.
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

namespace vestrel {

class ReasonField : public QWidget {
    Q_OBJECT
public:
    explicit ReasonField(QWidget* parent = nullptr);

    QLineEdit* edit() const { return edit_; }
    // Texts (language change) and what the session holds now.
    void applyTexts();
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* label_;
    QLineEdit* edit_;
};

} // namespace vestrel

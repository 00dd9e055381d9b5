#include "shell/windowstyle.h"

namespace vestrel {

QString windowStyleSheet()
{
    // The black background as a rule for every widget of the window (a bare declaration
    // would make Qt ignore the rules that follow it). Labels and tool buttons are
    // transparent over it; group boxes use a 10-point Arial font.
    return QStringLiteral(
        "* { background-color: rgb(0, 0, 0); }\n"
        "QLabel { background-color: rgba(255, 255, 255, 0); }\n"
        "QToolButton { background-color: rgba(255, 255, 255, 0); color: rgba(173, 173, 239, 255); }\n"
        "QToolButton:hover { border: 1px solid rgb(90, 90, 140); border-radius: 6px; }\n"
        // The control the keyboard is on, framed in amber.
        "QToolButton:focus, QPushButton:focus { border: 2px solid rgb(255, 179, 0); border-radius: 4px; }\n"
        "QMenuBar, QMenu { color: rgba(173, 173, 239, 255); }\n"
        "QMenuBar::item:selected, QMenu::item:selected { background-color: rgb(60, 60, 110); }\n"
        "QToolButton:pressed { background-color: rgba(173, 173, 239, 60); }\n"
        "QToolButton:disabled { color: rgb(90, 90, 90); }\n"
        "QGroupBox { font: 10pt \"Arial\"; border: 1px solid rgb(70, 70, 110); border-radius: 4px;"
        " margin-top: 1.2em; padding-top: 4px; }\n"
        "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 4px; }\n"
        "QLineEdit, QTimeEdit { background-color: rgb(20, 20, 30); color: rgb(0, 255, 0);"
        " border: 1px solid rgb(70, 70, 110); }\n"
        "QCheckBox, QRadioButton { color: rgba(173, 173, 239, 255); }\n"
        "QRadioButton::indicator { width: 10px; height: 10px; border: 1px solid rgb(173, 173, 239);"
        " border-radius: 6px; background-color: rgb(20, 20, 30); }\n"
        "QRadioButton::indicator:checked { background-color: rgb(0, 255, 0); }\n"
        "QPushButton { color: rgba(173, 173, 239, 255); background-color: rgb(30, 30, 45);"
        " border: 1px solid rgb(90, 90, 140); border-radius: 3px; padding: 2px 8px; }\n"
        "QPushButton:pressed { background-color: rgb(60, 60, 90); }\n"
        "QGroupBox QToolButton { background-color: rgb(30, 30, 45); border: 1px solid rgb(90, 90, 140);"
        " border-radius: 3px; padding: 1px 3px; }\n"
        "QPushButton:disabled { color: rgb(90, 90, 90); }\n"
        // Dialogs opened over the window (messages, file choosers, progress) inherit its
        // black background, so their texts and buttons need the light colours too.
        "QDialog QLabel, QDialog QCheckBox, QDialog QRadioButton, QDialog QAbstractItemView,"
        " QDialog QComboBox, QDialog QToolButton { color: rgba(173, 173, 239, 255); }\n"
        "QDialog QAbstractItemView { selection-background-color: rgb(60, 60, 110);"
        " selection-color: rgb(255, 179, 0); }\n"
        "QDialog QPushButton { color: rgba(173, 173, 239, 255); background-color: rgb(30, 30, 45);"
        " border: 1px solid rgb(90, 90, 140); border-radius: 4px; padding: 4px 14px; }\n"
        "QDialog QPushButton:default { border-color: rgb(255, 179, 0); }\n"
        "QDialog QPushButton:pressed { background-color: rgb(60, 60, 90); }\n"
        "QHeaderView::section { background-color: rgb(20, 20, 30); color: rgba(173, 173, 239, 255);"
        " border: none; padding: 2px 4px; }\n");
}

std::optional<QColor> editHighlightForKey(int key)
{
    static const struct {
        int key;
        int r, g, b;
    } colours[] = {{Qt::Key_F1, 237, 46, 41}, {Qt::Key_F2, 244, 4, 32}, {Qt::Key_F3, 250, 8, 1},
        {Qt::Key_F4, 237, 23, 36}, {Qt::Key_F5, 244, 68, 20}, {Qt::Key_F6, 246, 18, 32},
        {Qt::Key_F7, 247, 5, 40}, {Qt::Key_F8, 245, 16, 7}, {Qt::Key_F9, 254, 81, 27},
        {Qt::Key_F10, 255, 0, 0}};
    for (const auto& c : colours)
        if (key == c.key)
            return QColor(c.r, c.g, c.b);
    return std::nullopt;
}

} // namespace vestrel

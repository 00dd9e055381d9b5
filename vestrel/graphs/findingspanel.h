// The findings beside the graphs: the summary, the events list (choosing one, or
// walking the list with up and down, asks the window to show it), the buttons that
// copy and save them, a limit per numeric series, following the file, and laying
// another recording over this one. The panel only shows and asks; the window acts.
#pragma once

#include <QAbstractTableModel>
#include <QWidget>

#include "graphs/findings.h"
#include "graphs/findingstext.h"

class StateLegend;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeView;

// The events as a table: time, what, how long.
class EventsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    // Events before the first changed one are taken as they were (rows are added
    // after them, so the list keeps its place while a followed file grows).
    void setFindings(const vestrel::graphs::Findings& findings, const vestrel::graphs::FindingsNames& names,
        const QList<vestrel::graphs::Limit>& limits);
    const vestrel::graphs::Event* event(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    vestrel::graphs::Findings findings_;
    vestrel::graphs::FindingsNames names_;
    QList<vestrel::graphs::Limit> limits_;
};

// The panel's widgets, built by FindingsPanel.
struct FindingsForm {
    StateLegend* legend = nullptr; // the colours of the state band
    QLabel* note = nullptr; // what could not be read, what happened to a followed file
    QTabWidget* tabs = nullptr;
    QPlainTextEdit* summary = nullptr;
    QTreeView* events = nullptr;
    QPushButton* copy = nullptr;
    QToolButton* save = nullptr; // menu: the summary, the events
    QComboBox* limitSeries = nullptr;
    QLineEdit* limitValue = nullptr;
    QPushButton* setLimit = nullptr;
    QPushButton* clearLimit = nullptr;
    QCheckBox* follow = nullptr;
    QPushButton* compare = nullptr;
    QComboBox* align = nullptr; // AlignAt, in order
    QPushButton* removeComparison = nullptr;
};

class FindingsPanel : public QWidget {
    Q_OBJECT
public:
    explicit FindingsPanel(QWidget* parent = nullptr);
    const FindingsForm& form() const { return form_; }
    EventsModel* events() const { return events_; }

    // The texts of the language in use.
    void retranslate();
    void showFindings(const vestrel::graphs::Findings& findings, const vestrel::graphs::FindingsNames& names,
        const QList<vestrel::graphs::Limit>& limits);
    // The numeric series a limit may be set on: their names and column indices.
    void setLimitSeries(const QStringList& names, const QList<int>& columns);
    void setNote(const QString& note);
    // The event chosen in the list, if any.
    const vestrel::graphs::Event* chosenEvent() const;
    void setComparing(bool comparing);

signals:
    void eventChosen(qsizetype line);
    void copyRequested();
    void saveSummaryRequested();
    void saveEventsRequested();
    void limitSet(int column, double value);
    void limitCleared(int column);
    void followToggled(bool on);
    void compareRequested();
    void alignmentChosen(int at);
    void comparisonRemoved();

private:
    void chooseRow(const QModelIndex& index);

    FindingsForm form_;
    EventsModel* events_;
    QList<int> limitColumns_;
    QString summary_; // as shown
};

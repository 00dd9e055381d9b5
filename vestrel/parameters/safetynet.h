// The parameter safety net on the widget side: the journal sink that every board write
// of the parameter tools goes through, reading rows from the board behind a progress
// window with Stop, and the backup offered before an action that wipes the board's
// parameters.
#pragma once

#include "parameters/compare.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace vestrel {

class Prompts;
class Shell;
struct BoardWrite;

// Appends the program's board writes to the change journal. The board's identity comes
// from the window's (Shell::firmwareVersion and firmwareRevision). When the journal cannot be written the user
// is told once (again only after it worked in between); the board write stands.
class ChangeLog {
public:
    ChangeLog(Shell& shell, std::function<Prompts*()> prompts);

    // A write of one parameter row: rawBefore the board value known before (nullopt:
    // unknown), rawWritten the board value sent.
    void row(const char* action, int modelType, int position, std::optional<int> rawBefore, int rawWritten,
        const char* result);
    // A board value of Set all: one line per row it carries.
    void boardValue(const char* action, int modelType, const BoardWrite& write, std::optional<int> rawBefore,
        const char* result);
    // Any other write (data bank, reset, firmware): texts as they are to be recorded.
    void other(const char* action, int modelType, const QString& key, const QString& name,
        const QString& before, const QString& written, const char* result);
    // The model recorded for a write whose model type is 0 (no board identified yet):
    // what the board said when it was last asked outside the identification.
    void setUnidentifiedModel(int modelType) { unidentifiedModel_ = modelType; }

private:
    void append(const char* action, int modelType, const QString& key, const QString& name,
        const QString& before, const QString& written, const char* result);

    Shell& shell_;
    std::function<Prompts*()> prompts_;
    bool failing_ = false;
    int unidentifiedModel_ = 0;
};

// Reads the given rows of a model from the board with the View-all schedule, behind a
// window-modal progress window (label text, Stop). Values read are noted as the board's.
// values[i] holds what row i's box would show for the value read (nullopt: not read;
// see boxValueFromBoard, ordinary variant); failed lists the rows
// that could not be read; stopped tells whether Stop ended the reading.
struct RowReading {
    RowValues values;
    QList<int> failed;
    bool stopped = false;
};
RowReading readRowsFromBoard(QWidget* parent, int modelType, const QList<int>& positions,
    const QString& label);

// What wipes the board's parameters.
enum class Wipe { Reset, Firmware, SetAllFromFile };

// Offers a backup of the board's parameters before a wipe (question, default Yes) and
// makes it: for a reset or a firmware update the board is identified first (opening the
// port when it is closed) and its model read; for Set all the pages' model is used. An
// incomplete reading or a failed save keeps nothing under a backup name and asks whether
// to go on (default No). Returns whether the wiping action may go on.
// identified (when given) gets the model type the board named itself for a reset or a
// firmware update (0 when it was not asked or did not answer).
bool offerBackup(Shell& shell, Prompts& prompts, Wipe wipe, int pagesModel, int* identified = nullptr);

} // namespace vestrel

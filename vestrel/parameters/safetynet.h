// The parameter safety net on the widget side: the journal sink that every board write
// of the parameter tools goes through, reading rows from the board behind a progress
// window with Stop, and the backup offered before an action that wipes the board's
// parameters.
#pragma once

#include "parameters/boardparameters.h"
#include "parameters/changejournal.h"
#include "parameters/compare.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace vestrel {

class Prompts;
class Shell;

// The change journal of the window: the board's identity comes from the window's
// (Shell::firmwareVersion and firmwareRevision); when the journal cannot be written the
// user is told once (again only after it worked in between); the board write stands.
class ChangeLog : public ChangeJournal {
public:
    ChangeLog(Shell& shell, std::function<Prompts*()> prompts);
};

// Reads the given rows of a model from the board with the View-all schedule, behind a
// window-modal progress window (label text, Stop). Values read are noted as the board's.
// See readRowValues.
RowReading readRowsFromBoard(QWidget* parent, int modelType, const QList<int>& positions,
    const QString& label);

// What wipes the board's parameters.
enum class Wipe { Reset, Firmware, SetAllFromFile };

// A backup of the board's parameters: the saved file's path, or an empty path and the
// reason (a text for the user) in problem. identified: the model type the board named
// itself when it was asked (0 otherwise).
struct BackupResult {
    QString path;
    QString problem;
    int identified = 0;
    RowValues values; // the rows' values saved (empty when nothing was)
};

// Reads every row of the board (behind the progress window, Stop) and saves them as a
// backup under par/backup (makeBackup), asking nothing. With askBoard the board is
// identified first (opening the port when it is closed) and its own model used;
// otherwise `model` and the firmware version the window shows. A reading that is
// incomplete or stopped, or a save that fails, keeps nothing under a backup name.
BackupResult backUpBoard(Shell& shell, bool askBoard, int model);

// Offers a backup of the board's parameters before a wipe (question, default Yes) and
// makes it: for a reset or a firmware update the board is identified first (opening the
// port when it is closed) and its model read; for Set all the pages' model is used. An
// incomplete reading or a failed save keeps nothing under a backup name and asks whether
// to go on (default No). Returns whether the wiping action may go on.
// identified (when given) gets the model type the board named itself for a reset or a
// firmware update (0 when it was not asked or did not answer). values (when given) gets
// the rows' values of the backup saved (empty when none was): what the board holds.
bool offerBackup(Shell& shell, Prompts& prompts, Wipe wipe, int pagesModel, int* identified = nullptr,
    RowValues* values = nullptr);

} // namespace vestrel

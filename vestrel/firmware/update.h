// The whole firmware update without widgets, so that every front end (the window's
// administrator panel, the command-line tool) runs the same procedure with the same
// questions and refusals:
//
//   0. what may get in the way of the port (another program holding it, ModemManager,
//      brltty, missing rights) is asked about (default No);
//   1. the port is (re)opened through the front end;
//   2. for "Solis" the board is prepared (technical parameter 8 = 250, parameters
//      stored) and the user is told to restart it into its bootloader; a board that
//      does not take the preparation but answers from its bootloader (an update that
//      was cut off) is flashed as it is;
//   3. the bootloader is probed (three reads at the configuration's probe address), and
//      the front end is asked Retry/Abort after each three failures;
//   4. the image is taken from the request, or chosen by the front end, and checked:
//      broken records and records that overlap are refused; records beyond the
//      verification limit, an image that writes nothing where the bootloader is probed
//      and a backup of another configuration are asked about (default No);
//   5. a backup of the board's program over the range the update verifies is offered
//      (default Yes), read and saved (backup.h); when it cannot be made the front end
//      is asked whether to go on without one (default No); a rollback (writing a backup
//      back) takes none;
//   6. erase, write and read-back (flasher.h); the result is reported, naming the
//      backup when the update failed; a link lost on the way (the adapter pulled) ends
//      the update at once and says that the board waits in its bootloader;
//   7. the port is closed, whatever happened.
//
// Nothing is erased before every check and question has been passed.
//
// Every question, message, progress step and journal entry goes through UpdateHost. The
// procedure runs on the caller's thread and returns when the update is over; the front
// end keeps other users of the port away meanwhile (the window idles its polling thread).
//
// A front end without a person (scripted, command line) answers UpdateHost::ask by the
// Question it is given, never by the text, which follows the language in use.
#pragma once

#include "firmware/backup.h"
#include "firmware/flasher.h"
#include "firmware/srecord.h"

#include <QString>
#include <optional>

namespace vestrel::firmware {

class UpdateHost {
public:
    // The questions of the procedure, each a Yes/No question with the default given.
    enum class Question {
        RecordsBeyondLimit, // write records the read-back cannot check? (default No)
        ProbeNotReached, // write an image that writes nothing at the probe address? (No)
        OtherConfiguration, // write a backup taken with another configuration? (No)
        Backup, // read the board's program into a backup first? (default Yes)
        GoOnWithoutBackup, // the backup failed, was stopped or not saved: go on? (No)
        PortNeedsAttention, // something may get in the way of the port: go on? (No)
    };
    // The messages of the procedure. Each is shown once, titled, and needs no answer
    // (a window waits for its OK).
    enum class Message {
        RestartBoard, // Solis: the board was prepared; restart it into its bootloader now
        PreparationFailed, // Solis: the parameter write or the store failed; nothing ran
        ImageUnreadable, // the image file cannot be opened
        ImageRefused, // the image failed its check (a broken record, too large, overlaps)
        Succeeded, // the new firmware is in; the board is to be restarted
        Failed, // erase, write or read-back failed: the board may hold a partial image
        BootloaderFound, // Solis: no preparation needed, the board waits in its bootloader
    };
    enum class Severity { Information, Warning, Critical };
    enum class Phase { Backup, Erase, Write };

    virtual ~UpdateHost() = default;

    // The board port. openPort opens it with the program's port settings; false when it
    // could not be opened (the front end has told the user why).
    virtual bool portOpen() const = 0;
    virtual bool openPort() = 0;
    virtual void closePort() = 0;

    virtual bool ask(Question question, const QString& text, bool defaultYes) = 0;
    virtual void tell(Message message, Severity severity, const QString& title, const QString& text) = 0;
    // After three probe reads failed: true to try again (Retry), false to give up.
    virtual bool retryProbe(const QString& text) = 0;
    // The image to write when the request names none; empty when none was chosen.
    virtual QString chooseImage() = 0;

    // Progress, all optional. busy: a stretch of work without progress steps begins
    // (true) or ends. imageChosen: the file about to be read and checked. phase: a phase
    // with `maximum` steps begins; step: `done` of them are over; progressEnded: the
    // phases so far are over (the backup's before its questions, erase and write at the
    // end). stopRequested: asked after each step of the backup, true
    // ends it (the user's Stop). differences: records read back different so far.
    // resultKnown: the update ended, true on success (before the last message).
    virtual void busy(bool on) { (void)on; }
    virtual void imageChosen(const QString& path) { (void)path; }
    virtual void phase(Phase phase, int maximum) { (void)phase, (void)maximum; }
    virtual void step(int done) { (void)done; }
    virtual void progressEnded() {}
    virtual bool stopRequested() { return false; }
    virtual void differences(int count) { (void)count; }
    virtual void resultKnown(bool ok) { (void)ok; }

    // Every write to the board, for the change journal: the parameter key ("PT8") or
    // empty for the new program, what the board held before (for the new program: the
    // backup's path, empty without one), what was written (the value, or the image's
    // file name) and whether it succeeded.
    struct JournalNote {
        QString key;
        QString before;
        QString written;
        bool ok = false;
    };
    virtual void journal(const JournalNote& note) { (void)note; }
};

// How the board of a configuration gets into its bootloader, said under the message
// that the bootloader does not answer: a SOLIS is sent there by the program (it needs
// switching off and on when it did not restart); the other boards by hand, as their
// documentation says.
QString bootloaderHint(const QString& configuration);

struct UpdateRequest {
    // "Solis", "Display 2x16 Unda/Vento" or "Touch Screen Unda/Vento"; with any other
    // text the port is opened and closed and nothing else happens.
    QString configuration;
    bool eepromToo = false; // also erase the data memory sectors
    // The image to write; empty: the host chooses one once the bootloader answers.
    QString image;
    // Where a backup is saved (created when missing).
    QString backupFolder = firmware::backupFolder();
    // The image is a backup being written back: no backup of the board is offered. After
    // a failed update the board holds part of a program, and a rollback that fails too
    // must leave the backup it wrote as the one to go back to.
    bool rollback = false;
    // The board as identified before the update, kept with the backup (the
    // configuration is filled in from the request).
    BackupInfo board;
    // The port's device, looked at before anything (board/preflight.h); empty: not
    // looked at.
    QString device;
};

struct UpdateOutcome {
    enum End {
        NotRun, // port, configuration, Solis preparation or probe: nothing was erased
        Cancelled, // no image chosen, or a question answered No: nothing was erased
        Refused, // the image cannot be read or failed its check: nothing was erased
        Succeeded,
        Failed, // the erase or the writing failed
    } end = NotRun;
    QString image; // the image used, once chosen
    QString backup; // the backup saved before the erase (empty: none)
    std::optional<UpdateHost::Question> declined; // Cancelled: the question answered No
    // Refused: why (Unreadable when it cannot be opened); a refusal for overlapping records
    // has no problem but review.overlap.
    std::optional<ImageProblem> problem;
    ImageReview review; // what the checks found, once the image was read
    FlashResult flash; // Succeeded, Failed: what the writing found
};

// Runs the update on `link` (the bootloader on controller address 1).
UpdateOutcome runUpdate(UpdateHost& host, BootloaderLink& link, const UpdateRequest& request);

} // namespace vestrel::firmware

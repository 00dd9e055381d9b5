// Firmware images: Motorola S-record files as the board's bootloader takes them, and
// the board configurations the administrator panel offers.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

class QIODevice;

namespace vestrel::firmware {

// A board configuration of the administrator panel: how the bootloader is reached and
// which addresses are read back after writing.
struct BoardConfiguration {
    QString name;
    bool solisPreparation = false; // technical parameter 8 = 250 and a store first
    unsigned int probeAddress = 0;
    int verificationLimit = -1; // exclusive end of the read-back range
};

// "Solis", "Display 2x16 Unda/Vento" or "Touch Screen Unda/Vento"; nothing otherwise.
std::optional<BoardConfiguration> boardConfiguration(const QString& data);

// Bytes the bootloader probe reads at the configuration's probe address.
inline constexpr int probeLength = 32;

// One S2 data record: 24-bit address and its data bytes; `line` counts from 1.
struct DataRecord {
    int line = 0;
    unsigned int address = 0;
    QByteArray data;
};

// The verified content of an image file: every data record in file order.
struct Image {
    QList<DataRecord> records;
};

// Why a file was refused: the text to show, and the line it concerns (0: the file).
struct ImageProblem {
    enum Kind {
        Unreadable,
        TooLarge,
        MissingHeader,
        MissingEnd,
        BadCount,
        BadAddress,
        BadHex,
        BadChecksum,
        NoData
    } kind;
    int line = 0;
};

// Longest file taken: a full 16 MB address space written out as S2 records.
inline constexpr qint64 maxImageFileSize = 64 * 1024 * 1024;

// Reads and checks a whole image: the header line "S0030000FC" and the end line
// "S804000000FB" (any case) must be present; every line starting "S2" must have a
// count equal to its byte length, a 24-bit address, hexadecimal data and a checksum
// that matches (the ones' complement of the sum of count, address and data bytes).
// Other lines are ignored. A file without a single data byte to write (no record, or
// only records of count 04) is refused: erasing the board for it would leave it empty.
// On success the records, ready to write.
struct CheckResult {
    std::optional<Image> image;
    std::optional<ImageProblem> problem;
};
CheckResult checkImage(QIODevice& file);

// Parses one "S2" line (without line end); nullopt with `problem` set when it is not
// a valid record.
std::optional<DataRecord> parseDataRecord(const QByteArray& line, ImageProblem::Kind* problem);

// What an image would do to a board of a configuration, found before anything is
// erased: records that write the same addresses twice (flash takes only the first
// write), records with bytes at or beyond the verification limit (written without being
// read back), and whether any data byte lies where the configuration's bootloader is
// probed (an image that writes nothing there is likely made for another configuration).
struct ImageReview {
    struct Overlap {
        int firstLine = 0, secondLine = 0; // the two records, in file order
        unsigned int address = 0; // the first address both write
    };
    std::optional<Overlap> overlap; // the first overlap by address
    int beyondLimit = 0;
    bool reachesProbe = false;
};
ImageReview reviewImage(const Image& image, const BoardConfiguration& configuration);

// How many bytes of a record at `address` with `size` bytes are read back below the
// verification limit (<= 0: none). A negative limit disables read-back.
int readBackLength(unsigned int address, int size, int verificationLimit);

} // namespace vestrel::firmware

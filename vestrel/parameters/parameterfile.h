// Parameter files (".prm"): "MODEL=", "FIRMWARE=", "HUBA=" lines, then one "PG<n>=" or
// "PT<n>=" line per parameter row with its displayed value. Pure text in, text out.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vestrel {

// The whole file for a model: shown[i] is the value of row i as displayed, written
// with the active variant's decimals.
QByteArray formatParameterFile(int modelType, const QString& firmware, int huba, const QList<double>& shown);

// Larger files are refused: a parameter file holds about a hundred short lines.
inline constexpr qint64 maxParameterFileBytes = 1024 * 1024;

// The bytes of the parameter file at `path`; nothing when it is not a regular file (a
// folder, a device, a pipe), is larger than maxParameterFileBytes or cannot be read.
// Never reads more than the limit, whatever the file does meanwhile.
std::optional<QByteArray> readParameterFileBytes(const QString& path);

struct ParameterFileEntry {
    int kind; // 0 "PG", 1 "PT"
    quint32 key; // key number
    double value; // 0 when the value is not a number with a decimal point
    int line = 0; // the line of the file, from 1
    QString text; // the value as written
};

struct ParameterFile {
    QStringList models; // the text after the last "=" of every "MODEL" line
    bool hubaOne = false; // a "HUBA" line with the value 1
    QList<ParameterFileEntry> entries; // the well-formed PG/PT lines, in file order
};

// Reads a file's text (CR LF or LF line ends). Lines that are neither MODEL, HUBA nor a
// well-formed parameter line are skipped; nothing is ever refused here.
ParameterFile parseParameterFile(const QByteArray& content);

// Whether every MODEL line names the model (ignoring case). A file without one fits.
bool fitsModel(const ParameterFile& file, int modelType);

// The row of a model that a file key names (first in position order), or -1.
int rowOfKey(int modelType, int kind, quint32 key);

// A loaded value as the row's box takes it: pulled into low..high, rounded to decimals.
double fitToRow(double value, double low, double high, int decimals);

// Default file name "par/default (<model>).prm"; lowerCase for the save proposal.
QString defaultParameterFileName(int modelType, bool lowerCase);

} // namespace vestrel

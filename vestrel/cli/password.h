// The administrator password for the administrator's commands: from a file only its
// owner may read (--password-file), from the first line of standard input
// (--password-stdin), or asked on the terminal without echo. It is checked against the
// stored Argon2id hash, as the window's password page checks it.
#pragma once

#include <QString>
#include <optional>

namespace vestrel::cli {

struct PasswordInput {
    std::optional<QString> password;
    QString problem; // why there is none: a file missing, readable by others, ...
};

// The first line of the file at path, refused when the file is missing, not a regular
// file, readable by its group or by others, or larger than a password file can be.
PasswordInput passwordFromFile(const QString& path);
// The first line of standard input.
PasswordInput passwordFromStandardInput();
// Asked on the controlling terminal with echo off; a problem when there is none.
PasswordInput passwordFromTerminal();
// Any password asked so (the team server's): `noTerminal` is the problem without one.
PasswordInput askOnTerminal(const QString& prompt, const QString& noTerminal);

} // namespace vestrel::cli

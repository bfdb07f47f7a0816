#pragma once
// The parameter file of Import Settings and Export Settings: a whole
// ParamTemplate in Qt's INI format (UTF-8), IPv4 addresses as unsigned
// decimal numbers with the first octet in the top byte.
//
// Threads: GUI thread (they read or change the program-wide template); the
// overloads taking a template work on any thread with their own record.
#include <QString>

#include "param_template.h"

// Reads every group of the file that it holds into the template; a group that
// is missing leaves its members as they were, a missing key of a present
// group takes its "missing" value, a value that is not a number reads as 0.
// An unreadable file changes nothing. Texts longer than their fixed fields
// are cut at a character boundary. False, and nothing changed, when the file
// is refused by settingsFileRefusal (too large, or values nested deep enough
// to overflow the parser), could not be read, is not in the INI format or
// holds none of the template's groups.
bool loadParamTemplate(const QString &path, ParamTemplate &target);
bool loadParamTemplate(const QString &path);

// Writes the whole template. The file holds device and GB28181 passwords, so
// it is readable by its owner only, and it replaces an older file in one step
// (never half written). False when it could not be written; an older file at
// the path is then left as it was.
bool saveParamTemplate(const QString &path, const ParamTemplate &source);
bool saveParamTemplate(const QString &path);

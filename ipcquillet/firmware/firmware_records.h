#pragma once
// Records of the firmware server and the local firmware store, the check that
// keeps a model name from naming anything but one folder of the store, and the
// parser of the firmware index ("version.ini"). Plain functions: any thread.
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>

// One entry of the firmware index; the version is normalised.
struct UrlFirmware {
    QString model;
    QString version;
    QString url;
};

// One firmware in the local store.
struct LocalFirmware {
    QString model;
    QString version;
};

using UrlFirmwareList = QList<UrlFirmware>;
using LocalFirmwareList = QList<LocalFirmware>;
using FirmwareResults = QHash<QString, bool>;

Q_DECLARE_METATYPE(UrlFirmware)
Q_DECLARE_METATYPE(LocalFirmware)
Q_DECLARE_METATYPE(UrlFirmwareList)
Q_DECLARE_METATYPE(LocalFirmwareList)
Q_DECLARE_METATYPE(FirmwareResults)

// Registers the records and their lists with the meta-object system (once).
void registerFirmwareMetaTypes();

// True when the text may name one folder or file of the store: not empty, not
// "." or "..", and free of "/", "\" and NUL. Model names come from the index
// and from cameras, so they are checked before they reach a path.
bool isSafeFirmwareName(const QString &name);

// Reads the index file (UTF-8, one group per model, keys "version" and "url").
// Groups come in the alphabetical order; a model name that fails
// isSafeFirmwareName is left out with an error logged. False when the file
// cannot be read or parsed.
bool parseFirmwareIndex(const QString &path, UrlFirmwareList *firmwares);

#pragma once
// The argument of CMD_CHECK_IMPORT_FILE and CMD_IMPORT_FILE: which of the
// configuration and custom files to import and where they are. Carried by
// value inside a QVariant from the main window (GUI thread) to the setup
// worker thread.
#include <QMetaType>
#include <QString>

struct ImportFilePara {
    int reset = 0;       // non-zero: full recovery after a successful import
    bool config = false; // import the configuration file
    bool custom = false; // import the custom file
    QString configFile;  // *.config
    QString customFile;  // *.custom
};

Q_DECLARE_METATYPE(ImportFilePara)

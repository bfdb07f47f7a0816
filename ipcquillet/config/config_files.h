#pragma once
// Paths of the program's settings files and the move of settings files of
// older versions into the config folder. GUI thread.
#include <QString>

// A settings path with a leading "./" put under the application folder
// (QUIHelper::appPath, which tests may point elsewhere); other paths are
// returned as folder + "/" + file name.
QString absoluteConfigPath(const QString &path);

// Moves a settings file of an older version (legacyPath, relative to the
// working folder) into the folder of targetPath; an existing target is kept
// and the legacy file deleted; a failed copy leaves the legacy file.
void moveConfigFile(const QString &legacyPath, const QString &targetPath);

// QFile::exists.
bool fileExists(const QString &path);

// The settings files the program reads at start and writes at exit.
extern const QString kSetupConfigFile;   // "./config/setup.ini"
extern const QString kPrinterConfigFile; // "./config/printer.ini"
extern const QString kCredentialsFile;   // "./config/credentials.ini"

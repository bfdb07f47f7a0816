#pragma once
// The program's settings of setup.ini (group [Setup]) in memory.
//
// Threads: the GUI thread reads and writes the file and the text members.
// The integer members that workers read while the program runs are atomic,
// so a worker sees either the old or the new value.
#include <QString>

#include <atomic>

struct SetupConfig {
    static int language;                       // 0 Chinese, 1 English ("zh_cn" / "en_us")
    static int stream;                         // stream choice as stored
    static std::atomic<int> startStream;       // copy of stream taken at every read; what workers use
    static std::atomic<int> autoSearch;        // timed search passes
    static std::atomic<int> enableBCSearch;    // broadcast search
    static int hardwareAcceleration;           // run-time only, 0 at every read
    static std::atomic<int> reconnectInterval; // seconds
    static int showEraseCustom;                // hand-edited switch
    static QString upgradeFilePath;
    static QString configFilePath;
    static QString customFilePath;
    static std::atomic<int> enableFactoryTest; // hand-edited switch, never written
    static int showFullModel;                  // hand-edited switch
    static int autoCheckUpgrade;
    static std::atomic<int> syncSystemTime;
    static int videoLostTimeout; // ms, 100..10000, never written
    static int videoQualityHigh; // never written
    static int configVersion;
    // Seconds a firmware burn may show no progress before the upgrade of that
    // camera fails; 30..86400, hand-edited, never written.
    static int burnStallLimit;

    // Back to the values before any file was read.
    static void resetToDefaults();
};

// Reads and writes SetupConfig from and to an INI file (path as for
// absoluteConfigPath). Nothing is reported: a missing file or group leaves
// the members as they are.
void loadSetupConfig(const QString &path);
void saveSetupConfig(const QString &path);

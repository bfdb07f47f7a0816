// Test helpers: Python scripts run with the system interpreter, whose
// openpyxl module reads and writes workbooks independently of ours.
#pragma once

#include <QString>
#include <QStringList>

namespace xlsx_test
{

struct PythonResult {
    int exitCode = -1;
    QString output; // stdout and stderr
};

// Runs `script` with /usr/bin/python3 and the given arguments.
PythonResult runPython(const QString &script, const QStringList &args = {});
// True when /usr/bin/python3 can import openpyxl.
bool haveOpenpyxl();

} // namespace xlsx_test

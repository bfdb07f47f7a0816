/*
 * Runs Python scripts in a child process for the tests. runPython() puts the script into a
 * temporary folder, builds a shell command from quoted arguments and reads the merged output to
 * its end before it collects the exit status. The folder goes away when runPython() returns, after
 * the child has ended. haveOpenpyxl() needs the exit code alone.
 */
#include "xlsx_test_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/wait.h>

namespace xlsx_test
{

namespace
{

QString shellQuote(const QString &s)
{
    QString out = s;
    // A single quote cannot be escaped inside single quotes, so it closes the string, adds an
    // escaped quote and opens the string again: it's becomes 'it'\''s'.
    out.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

} // namespace

PythonResult runPython(const QString &script, const QStringList &args)
{
    PythonResult result;
    QTemporaryDir dir;
    if (!dir.isValid())
        return result;
    const QString scriptPath = dir.filePath(QStringLiteral("script.py"));
    QFile file(scriptPath);
    if (!file.open(QIODevice::WriteOnly))
        return result;
    file.write(script.toUtf8());
    file.close();
    QString command = QStringLiteral("/usr/bin/python3 ") + shellQuote(scriptPath);
    for (const QString &a : args)
        command += QLatin1Char(' ') + shellQuote(a);
    command += QStringLiteral(" 2>&1");
    FILE *pipe = popen(command.toUtf8().constData(), "r");
    if (!pipe)
        return result;
    QByteArray output;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, int(n));
    const int status = pclose(pipe);
    // A script that could not be started also leaves -1, so a caller that tests for 0 needs no
    // second check.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.output = QString::fromUtf8(output);
    return result;
}

bool haveOpenpyxl()
{
    // Finding the module is enough here and, unlike importing it, costs the
    // interpreter's start only: every test of a workbook asks once.
    return runPython(QStringLiteral("import importlib.util, sys\n"
                                    "sys.exit(0 if importlib.util.find_spec('openpyxl') else 1)\n"))
               .exitCode == 0;
}

} // namespace xlsx_test

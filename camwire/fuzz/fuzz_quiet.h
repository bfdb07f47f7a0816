#pragma once
// Keeps camwire's log lines out of a fuzz run: every refused input logs, and
// millions of lines would only slow the run. The lines are still formatted,
// so the escaping of outside text in them is exercised. Called once, before
// the first input.
#include "camwire_log.h"

#include <QLoggingCategory>
#include <QtGlobal>

namespace camwire_fuzz
{

inline void quietLogs()
{
    camwire::setLogTap([](camwire::LogLevel, const QString &) {});
    QLoggingCategory::setFilterRules(QStringLiteral("camwire*=false"));
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
}

} // namespace camwire_fuzz

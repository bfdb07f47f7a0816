// Declarations the miscellaneous QUIHelper block (quihelper_misc_decls.inc)
// needs before QUIHelper's class body. Any thread may include it.
#ifndef QUIHELPER_MISC_DEPS_H
#define QUIHELPER_MISC_DEPS_H

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

class QTableView;

#endif

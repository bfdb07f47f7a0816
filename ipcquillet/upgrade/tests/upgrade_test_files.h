#pragma once
// Firmware, configuration and custom files for the upgrade tests, made by the
// test file generator in a temporary folder.
#include <QByteArray>
#include <QString>

#include "filegen.h"

namespace upgrade_test
{

// Writes the generator's file of `kind` for `model` (with an optional fault)
// into `folder` under `name` and returns its path.
QString writeFile(const QString &folder, const QString &name, quillet::test::filegen::Kind kind,
                  const QString &model = QStringLiteral("QC-100"),
                  quillet::test::filegen::Fault fault = quillet::test::filegen::Fault::None,
                  std::size_t payloadBytes = 1000);

// The bytes of a valid firmware image of `model`, as a store would hold it.
QByteArray firmwareBytes(const QString &model, std::size_t payloadBytes = 1000);

} // namespace upgrade_test

/*
 * Builds test files through one helper, make(), which passes a kind, model, fault and payload size
 * to the file generator. The two public functions differ in where the bytes go: onto the disk, or
 * into memory as a QByteArray.
 */
#include "upgrade_test_files.h"

#include <QDir>

namespace upgrade_test
{

namespace fg = quillet::test::filegen;

namespace
{

std::vector<uint8_t> make(fg::Kind kind, const QString &model, fg::Fault fault, std::size_t payloadBytes)
{
    fg::FileRecipe recipe;
    recipe.kind = kind;
    recipe.model = model.toStdString();
    recipe.payload = fg::defaultPayload(payloadBytes);
    return fg::make(recipe, fault);
}

} // namespace

QString writeFile(const QString &folder, const QString &name, fg::Kind kind, const QString &model, fg::Fault fault,
                  std::size_t payloadBytes)
{
    const QString path = QDir(folder).filePath(name);
    fg::writeFile(path.toStdString(), make(kind, model, fault, payloadBytes));
    return path;
}

QByteArray firmwareBytes(const QString &model, std::size_t payloadBytes)
{
    const std::vector<uint8_t> bytes = make(fg::Kind::Firmware, model, fg::Fault::None, payloadBytes);
    // This constructor copies the bytes, so the result stays valid once the local vector is gone.
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), int(bytes.size()));
}

} // namespace upgrade_test

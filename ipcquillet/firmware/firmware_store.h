#pragma once
// The local firmware store: at most one firmware image per model, kept in the
// user's cache folder as <store>/<model>/<version>, beside the download folder
// that holds images while they arrive. Both folders are owner-only (0700).
//
// Threads: the firmware-server client's service thread; the object itself
// holds only paths.
#include "firmware_records.h"

#include <QByteArray>
#include <QString>

class FirmwareStore
{
  public:
    // <base>/IPCQuillet/Firmware and <base>/IPCQuillet/Tmp.
    explicit FirmwareStore(const QString &baseFolder);
    // The user's cache folder (XDG_CACHE_HOME or ~/.cache).
    static QString defaultBaseFolder();

    QString storeFolder() const { return store_; }
    QString downloadFolder() const { return download_; }
    QString indexPath() const; // <store>/version.ini

    // Creates both folders with their missing parents, owner-only. False when
    // one cannot be made.
    bool ensureFolders() const;

    // Every model folder with at least one file: model and the file name that
    // sorts last (case-sensitive). Folders whose name is not a safe model
    // name are passed over.
    LocalFirmwareList scan() const;

    // <store>/<model>; empty when the model name is not safe.
    QString modelFolder(const QString &model) const;
    // <download>/<model>_<version>_temp; empty when a name is not safe.
    QString downloadPath(const QString &model, const QString &version) const;

    // Deletes the model's folder and everything in it. A name that is not
    // safe is refused (false) before it names anything.
    bool remove(const QString &model) const;
    // Reads the stored image (the file name that sorts last).
    bool read(const QString &model, QByteArray *image) const;
    // Puts a finished download into the model's folder under the version as
    // file name: copied beside it under a hidden temporary name, then renamed
    // over, so the store never shows half an image. The download is deleted.
    bool install(const QString &model, const QString &version, const QString &downloadedFile) const;

  private:
    QString store_;
    QString download_;
};

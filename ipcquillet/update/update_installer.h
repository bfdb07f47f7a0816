#pragma once
// Checking and installing a downloaded update package. Called in the update
// client's thread.
//
// A package is a tar archive (plain or compressed, as GNU tar reads it) of
// the program folder's contents. It is installed only when its size and
// SHA-256 match the feed and the feed's signature holds, and only into a new
// folder "<app>-<version>" beside the running program's folder: it is
// unpacked into a hidden staging folder there and renamed into place, so the
// running program is never touched and a failed unpack leaves nothing
// behind. An existing folder of that name is never replaced.
#include <QString>

struct UpdateFeed;

// Size, SHA-256 and the feed's signature; a reason on failure.
bool verifyUpdatePackage(const QString &packagePath, const UpdateFeed &feed, QString *error);

// verifyUpdatePackage, then the unpack; `installedFolder` names the new folder.
bool installUpdatePackage(const QString &packagePath, const UpdateFeed &feed, const QString &installBase,
                          QString *installedFolder, QString *error);

// The folder name a feed's version is installed under ("IPCQuillet-V2.0.0.90").
QString updateFolderName(const UpdateFeed &feed);

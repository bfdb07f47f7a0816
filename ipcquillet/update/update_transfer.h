#pragma once
// Transfers of the update client through libcurl: the feed into memory and
// the package into a file. Only https (peer and host verified, redirects to
// https only) and file URLs are taken; a package URL must use the feed's own
// scheme, so an https feed can never name a local file. Called in the update
// client's thread; `abort` may be set from any thread and ends a transfer
// within about a second.
#include <QByteArray>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>

// True for https URLs with a host and for file URLs; a reason otherwise.
bool isAllowedUpdateUrl(const QUrl &url, QString *error);
// The package URL of a feed: `package` resolved against the feed URL, with
// the feed's scheme; invalid (and a reason) otherwise.
QUrl resolveUpdatePackageUrl(const QUrl &feedUrl, const QString &package, QString *error);

// The feed, at most kMaxUpdateFeedBytes.
bool fetchUpdateFeed(const QUrl &url, QByteArray *body, const std::atomic<bool> &abort, QString *error);

// Writes the package to `path` (made 0600, truncated). Fails when more than
// `expectedSize` bytes arrive. `progress` gets the bytes received so far.
bool downloadUpdatePackage(const QUrl &url, const QString &path, qint64 expectedSize, const std::atomic<bool> &abort,
                           const std::function<void(qint64)> &progress, QString *error);

#pragma once
// The update feed: one small JSON document that names the newest version of
// the program, its package (a URL, absolute or relative to the feed), the
// package's size and SHA-256, and an Ed25519 signature over the text that
// feedSignedText() builds from those values. Plain functions, any thread.
#include <QByteArray>
#include <QString>

struct UpdateFeed {
    QString app;          // "IPCQuillet"
    QString arch;         // "x64"
    QString version;      // "V" and four dot-separated numbers
    QString package;      // URL of the package, absolute or relative to the feed
    qint64 size = 0;      // bytes of the package, > 0
    QByteArray sha256;    // 64 lower-case hex digits
    QByteArray signature; // 64 bytes, Ed25519 over feedSignedText()
};

// Feeds larger than this are refused before they are parsed.
constexpr qint64 kMaxUpdateFeedBytes = 64 * 1024;

// Parses and checks every field; false with a reason on any fault.
bool parseUpdateFeed(const QByteArray &json, UpdateFeed *feed, QString *error);

// The exact bytes the signature covers: every field but the signature, one
// "key=value" line each under a fixed first line.
QByteArray feedSignedText(const UpdateFeed &feed);

// The feed as JSON (the signer writes it, tests build feeds with it).
QByteArray updateFeedToJson(const UpdateFeed &feed);

// "V1.2.3.4" (case-insensitive "v") -> true and its four numbers.
bool parseAppVersion(const QString &text, int numbers[4]);
// True when `candidate` is a strictly later version than `current`; false
// when either cannot be read.
bool isAppVersionNewer(const QString &candidate, const QString &current);

#pragma once
// Test helper: an Ed25519 key made at test time that signs update feeds, and
// a builder of signed feeds with their packages in a folder. Main thread.
#include "update_feed.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

class FeedSigner
{
  public:
    FeedSigner();
    ~FeedSigner();
    FeedSigner(const FeedSigner &) = delete;
    FeedSigner &operator=(const FeedSigner &) = delete;

    bool isValid() const;
    QByteArray publicKey() const; // 32 raw bytes
    // Fills size and sha256 from `package` and signs the feed.
    void sign(UpdateFeed *feed, const QByteArray &package) const;
    // Signs whatever the feed holds now.
    QByteArray signature(const UpdateFeed &feed) const;

  private:
    struct Key;
    std::unique_ptr<Key> key_;
};

// A tar archive of `files` (relative path -> content), made with tar.
QByteArray makeTarPackage(const QString &scratchFolder, const QList<QPair<QString, QByteArray>> &files);

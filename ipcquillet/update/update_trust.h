#pragma once
// Trust in update feeds: the Ed25519 public key built into the program and
// the check of a feed's signature against it (OpenSSL EVP). Any thread.
//
// Only a public key lives in the program; the matching private key stays
// with whoever publishes releases. Tests that sign feeds with a key of their
// own put its public half in place with setPublicKeyForTests.
#include <QByteArray>

struct UpdateFeed;

namespace UpdateTrust
{
// The 32 raw bytes of the key that feeds must be signed with.
QByteArray publicKey();
// Replaces the built-in key for this process (tests only); an empty value
// restores the built-in key.
void setPublicKeyForTests(const QByteArray &rawPublicKey);

// True only when `signature` is a valid Ed25519 signature of `message` under
// `rawPublicKey` (32 bytes).
bool verifyEd25519(const QByteArray &rawPublicKey, const QByteArray &message, const QByteArray &signature);
// The feed's signature over feedSignedText() under publicKey().
bool verifyFeed(const UpdateFeed &feed);
} // namespace UpdateTrust

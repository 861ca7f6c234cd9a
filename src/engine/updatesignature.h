#pragma once
// Downloaded installers are run only when their Ed25519 signature checks out against the public
// key built into the program. The descriptor carries the signature (its SIGNATURE line) as hex:
// the 64 bytes that libsodium's crypto_sign_detached gives for the installer file's bytes.
#include <QByteArray>
#include <QString>

// The 32 bytes of a public key written as 64 hex digits, or empty when Hex is anything else
// (the empty text included).
QByteArray PublicKeyFromHex(const QString& Hex);

// The 64 bytes of a signature written as 128 hex digits, or empty when Hex is anything else.
QByteArray SignatureFromHex(const QString& Hex);

// Whether Signature (64 bytes) signs the whole contents of FileName under PublicKey (32 bytes).
// False when the file cannot be read or either key or signature has the wrong size.
bool VerifyFileSignature(const QString& FileName, const QByteArray& Signature, const QByteArray& PublicKey);

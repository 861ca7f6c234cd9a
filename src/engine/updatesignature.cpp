#include "engine/updatesignature.h"

#include <sodium.h>

#include <QFile>
#include <QRegularExpression>

namespace {

QByteArray FromHex(const QString& hex, int bytes) {
  // QByteArray::fromHex skips what is not a digit; a key or signature must be exactly digits.
  static const QRegularExpression digits(QStringLiteral("^[0-9A-Fa-f]*$"));
  if (hex.size() != bytes * 2 || !digits.match(hex).hasMatch()) return {};
  return QByteArray::fromHex(hex.toLatin1());
}

}  // namespace

QByteArray PublicKeyFromHex(const QString& Hex) { return FromHex(Hex, crypto_sign_PUBLICKEYBYTES); }

QByteArray SignatureFromHex(const QString& Hex) { return FromHex(Hex, crypto_sign_BYTES); }

bool VerifyFileSignature(const QString& FileName, const QByteArray& Signature, const QByteArray& PublicKey) {
  if (Signature.size() != crypto_sign_BYTES || PublicKey.size() != crypto_sign_PUBLICKEYBYTES) return false;
  if (sodium_init() < 0) return false;
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray data = file.readAll();
  if (file.error() != QFileDevice::NoError) return false;
  return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(Signature.constData()),
                                     reinterpret_cast<const unsigned char*>(data.constData()),
                                     static_cast<unsigned long long>(data.size()),
                                     reinterpret_cast<const unsigned char*>(PublicKey.constData())) == 0;
}

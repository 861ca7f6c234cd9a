#pragma once
// A fresh Ed25519 key pair for tests that sign installers (header only: libsodium comes with
// the engine library).
#include <sodium.h>

#include <QByteArray>
#include <QString>
#include <stdexcept>

struct KeyPair {
  QByteArray Public = QByteArray(crypto_sign_PUBLICKEYBYTES, 0);
  QByteArray Secret = QByteArray(crypto_sign_SECRETKEYBYTES, 0);
  KeyPair() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium");
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(Public.data()),
                        reinterpret_cast<unsigned char*>(Secret.data()));
  }
  QString PublicHex() const { return QString::fromLatin1(Public.toHex()); }
  QString SignHex(const QByteArray& data) const {
    QByteArray sig(crypto_sign_BYTES, 0);
    crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(data.constData()), data.size(),
                         reinterpret_cast<const unsigned char*>(Secret.constData()));
    return QString::fromLatin1(sig.toHex());
  }
};

// Signs installers for Sorvane's updates with Ed25519 (libsodium).
//
//   sorvane-sign keygen SECRET_KEY_FILE      writes a new secret key (hex, owner-only) and prints
//                                            the public key: the build setting
//                                            SORVANE_UPDATE_PUBLIC_KEY
//   sorvane-sign sign SECRET_KEY_FILE FILE   prints the descriptor line SIGNATURE=<hex> for FILE
//   sorvane-sign verify PUBLIC_KEY_HEX FILE SIGNATURE_HEX
//                                            exit status 0 when the signature checks out
#include <fcntl.h>
#include <sodium.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

std::string ToHex(const Bytes& b) {
  std::string hex(b.size() * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), b.data(), b.size());
  hex.pop_back();
  return hex;
}

std::optional<Bytes> FromHex(std::string hex, size_t size) {
  while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r' || hex.back() == ' ')) hex.pop_back();
  Bytes b(size);
  size_t len = 0;
  const char* end = nullptr;
  if (hex.size() != size * 2 ||
      sodium_hex2bin(b.data(), b.size(), hex.c_str(), hex.size(), nullptr, &len, &end) != 0 || len != size) {
    return std::nullopt;
  }
  return b;
}

std::optional<Bytes> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return data;
}

int Fail(const std::string& message) {
  std::cerr << "sorvane-sign: " << message << "\n";
  return 2;
}

// The secret goes into an owner-only temporary file beside the target (mkstemp makes it 0600),
// is flushed, and only then takes the target's name, which it never overwrites: a crash or a
// full disk leaves no half-written key under that name.
int KeyGen(const std::string& secretFile) {
  Bytes pk(crypto_sign_PUBLICKEYBYTES), sk(crypto_sign_SECRETKEYBYTES);
  crypto_sign_keypair(pk.data(), sk.data());
  std::string secretHex = ToHex(sk) + "\n";
  sodium_memzero(sk.data(), sk.size());
  std::string temp = secretFile + ".tmp-XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return Fail("cannot write beside " + secretFile + ": " + std::strerror(errno));
  FILE* out = ::fdopen(fd, "wb");
  if (!out) ::close(fd);
  const bool written = out && ::fchmod(fd, 0600) == 0 &&
                       std::fwrite(secretHex.data(), 1, secretHex.size(), out) == secretHex.size() &&
                       std::fflush(out) == 0 && ::fsync(fd) == 0;
  const int error = errno;
  sodium_memzero(secretHex.data(), secretHex.size());
  if (out) std::fclose(out);
  if (!written) {
    ::unlink(temp.c_str());
    return Fail("cannot write " + secretFile + ": " + std::strerror(error));
  }
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, secretFile.c_str(), RENAME_NOREPLACE) != 0) {
    const int renameError = errno;
    ::unlink(temp.c_str());
    if (renameError == EEXIST) return Fail(secretFile + " exists; not overwritten");
    return Fail("cannot write " + secretFile + ": " + std::strerror(renameError));
  }
  std::cout << ToHex(pk) << "\n";
  return 0;
}

int Sign(const std::string& secretFile, const std::string& file) {
  const auto text = ReadFile(secretFile);
  if (!text) return Fail("cannot read " + secretFile);
  auto sk = FromHex(std::string(text->begin(), text->end()), crypto_sign_SECRETKEYBYTES);
  if (!sk) return Fail(secretFile + " holds no secret key");
  const auto data = ReadFile(file);
  if (!data) return Fail("cannot read " + file);
  Bytes sig(crypto_sign_BYTES);
  crypto_sign_detached(sig.data(), nullptr, data->data(), data->size(), sk->data());
  sodium_memzero(sk->data(), sk->size());
  std::cout << "SIGNATURE=" << ToHex(sig) << "\n";
  return 0;
}

int Verify(const std::string& publicHex, const std::string& file, const std::string& signatureHex) {
  const auto pk = FromHex(publicHex, crypto_sign_PUBLICKEYBYTES);
  const auto sig = FromHex(signatureHex, crypto_sign_BYTES);
  const auto data = ReadFile(file);
  if (!pk || !sig) return Fail("malformed key or signature");
  if (!data) return Fail("cannot read " + file);
  if (crypto_sign_verify_detached(sig->data(), data->data(), data->size(), pk->data()) != 0) {
    std::cerr << "sorvane-sign: the signature does not match\n";
    return 1;
  }
  std::cout << "OK\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (sodium_init() < 0) return Fail("libsodium cannot start");
  const std::vector<std::string> a(argv + 1, argv + argc);
  if (a.size() == 2 && a[0] == "keygen") return KeyGen(a[1]);
  if (a.size() == 3 && a[0] == "sign") return Sign(a[1], a[2]);
  if (a.size() == 4 && a[0] == "verify") return Verify(a[1], a[2], a[3]);
  std::cerr << "usage: sorvane-sign keygen SECRET_KEY_FILE\n"
               "       sorvane-sign sign SECRET_KEY_FILE FILE\n"
               "       sorvane-sign verify PUBLIC_KEY_HEX FILE SIGNATURE_HEX\n";
  return 2;
}

/*
 * Hashes and checks passwords with libsodium's Argon2id string functions, letting only
 * HashesSimultaneos computations run at once. TVagas is a counting semaphore shared by every hash
 * and check, and TVaga holds one slot for its scope. A malformed stored hash is verified against a
 * random dummy hash instead, so both paths run one full verification.
 */
#include "app/uSenha.h"

#include <sodium.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace app {

namespace {

void IniciaSodium() {
  // sodium_init runs once, on the first hash or check; if it fails, that call and every later one
  // throws.
  static const int kIniciado = sodium_init();
  if (kIniciado < 0) throw std::runtime_error("a biblioteca libsodium não pôde ser iniciada");
}

// The slots of the hashes computed at once.
class TVagas {
 public:
  explicit TVagas(int ATotal) : FLivres(ATotal) {}
  void Toma() {
    std::unique_lock<std::mutex> l(FLock);
    FLivre.wait(l, [this] { return FLivres > 0; });
    --FLivres;
  }
  void Devolve() {
    {
      std::lock_guard<std::mutex> g(FLock);
      ++FLivres;
    }
    // The lock is released before notify_one, so the woken waiter does not block again on FLock.
    FLivre.notify_one();
  }

 private:
  std::mutex FLock;
  std::condition_variable FLivre;
  int FLivres;
};

TVagas& Vagas() {
  static TVagas vagas(HashesSimultaneos());
  return vagas;
}

class TVaga {
 public:
  TVaga() { Vagas().Toma(); }
  ~TVaga() { Vagas().Devolve(); }
  TVaga(const TVaga&) = delete;
  TVaga& operator=(const TVaga&) = delete;
};

// A hash no password matches, checked in place of a missing one.
const std::string& HashFicticio() {
  static const std::string kHash = [] {
    unsigned char aleatorio[32];
    randombytes_buf(aleatorio, sizeof aleatorio);
    return HashSenha(std::string(reinterpret_cast<const char*>(aleatorio), sizeof aleatorio));
  }();
  return kHash;
}

}  // namespace

int HashesSimultaneos() {
  return std::max(2, static_cast<int>(std::thread::hardware_concurrency()));
}

std::string HashSenha(const std::string& ASenha) {
  IniciaSodium();
  char hash[crypto_pwhash_STRBYTES];
  int falhou;
  {
    TVaga vaga;
    falhou = crypto_pwhash_str(hash, ASenha.data(), ASenha.size(), kSenhaPassadas, kSenhaMemoria);
  }
  if (falhou != 0)
    throw std::runtime_error("não há memória para calcular o hash da senha; tente de novo");
  return hash;
}

bool SenhaConfere(const std::string& AHash, const std::string& ASenha) {
  IniciaSodium();
  // Made on the first check of any kind, so that no later answer takes
  // longer for being the first about an unknown login.
  const std::string& ficticio = HashFicticio();
  const bool valido =
      !AHash.empty() && AHash.size() < crypto_pwhash_STRBYTES && AHash.rfind("$argon2id$", 0) == 0;
  const std::string& hash = valido ? AHash : ficticio;
  // The slot is taken only after the dummy hash exists. HashFicticio goes through HashSenha, which
  // takes a slot of its own, so holding one here first would make this check need two at once.
  TVaga vaga;
  const bool confere = crypto_pwhash_str_verify(hash.c_str(), ASenha.data(), ASenha.size()) == 0;
  return valido && confere;
}

bool HashDesatualizado(const std::string& AHash) {
  IniciaSodium();
  // libsodium also answers nonzero for a string it cannot parse, so a malformed hash counts as
  // outdated.
  return crypto_pwhash_str_needs_rehash(AHash.c_str(), kSenhaPassadas, kSenhaMemoria) != 0;
}

}  // namespace app

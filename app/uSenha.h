// Password hashes: Argon2id through libsodium, in its crypto_pwhash_str text
// (algorithm, parameters and salt travel with the hash). Each hash takes
// kSenhaMemoria of memory for a moment, so only a few are computed at once:
// a burst of logins queues instead of exhausting the node's memory.
#pragma once

#include <cstddef>
#include <string>

namespace app {

// At least the minimum OWASP asks of Argon2id: 19 MiB, two passes.
inline constexpr size_t kSenhaMemoria = size_t{19} * 1024 * 1024;
inline constexpr unsigned long long kSenhaPassadas = 2;

// How many hashes may be computed at the same time (the machine's cores,
// at least two).
int HashesSimultaneos();

// A new hash of ASenha with a fresh salt.
std::string HashSenha(const std::string& ASenha);

// True when ASenha is the password of AHash. An empty or malformed AHash
// (an unknown login) takes as long as a real check and gives false, so the
// answer's time does not tell whether the login exists.
bool SenhaConfere(const std::string& AHash, const std::string& ASenha);

// True when AHash was made with weaker parameters than the current ones.
bool HashDesatualizado(const std::string& AHash);

}  // namespace app

#include "app/uVersaoBanco.h"

#include <mutex>
#include <set>
#include <string>

#include "platform/db/FireBird.h"

namespace app {

namespace {

// The version of the database, 1 for one made before the version table.
int VersaoDe(db::TConnection& ACon) {
  db::TQuery q;
  q.SetConnection(&ACon);
  q.SQL().SetText("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'TAMBLO_VERSAO'");
  q.Open();
  if (q.Fields(0).AsInteger() == 0) return 1;
  q.Close();
  q.SQL().SetText("SELECT MAX(VERSAO) FROM TAMBLO_VERSAO");
  q.Open();
  return q.Fields(0).IsNull() ? 1 : q.Fields(0).AsInteger();
}

}  // namespace

void ExigirVersaoBanco(db::TConnection& ACon) {
  static std::mutex lock;
  static std::set<std::string> atualizados;
  const std::string banco = ACon.ConnectionString();
  {
    std::lock_guard<std::mutex> g(lock);
    if (atualizados.count(banco)) return;
  }
  const int versao = VersaoDe(ACon);
  if (versao < kVersaoBanco) {
    const std::string comando =
        "scripts/upgradedb " +
        (ACon.Params.Server.empty() ? std::string() : "--host " + ACon.Params.Server + " ") +
        ACon.Params.Database;
    throw db::EDatabaseError("O banco de dados " + banco + " está na versão " +
                             std::to_string(versao) + ", mas este Tamblo precisa da versão " +
                             std::to_string(kVersaoBanco) + ". Atualize-o com: " + comando);
  }
  std::lock_guard<std::mutex> g(lock);
  atualizados.insert(banco);
}

}  // namespace app

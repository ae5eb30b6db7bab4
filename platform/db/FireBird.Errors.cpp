// The server's errors as the person reads them, and as the log keeps them.
#include "platform/db/FireBird.Errors.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/db/DB.Value.h"
#include "platform/db/FireBird.Client.h"
#include "platform/db/Win1252.h"

namespace db {

using namespace Firebird;

// Declared extern in the header: the message for a write whose commit got no answer, telling the
// person to check the record before saving it again.
const char* const kCommitUnknownMessage =
    "A conexão com o banco de dados caiu durante a gravação: confira se o registro foi gravado "
    "antes de gravar de novo.";

namespace {

// One error of a status vector: its gds code and the arguments after it.
struct TEntry {
  // The gds code that opened this entry (the value after isc_arg_gds).
  intptr_t Code = 0;
  // The entry's string, interpreted and counted-string arguments in order, each converted from
  // Win1252 to UTF-8.
  std::vector<std::string> Texts;
  // The entry's isc_arg_number arguments in order; MapFault reads the truncation limits from here.
  std::vector<intptr_t> Numbers;
};

// Calls AVisit(type, value, length) for each argument of a status vector;
// a counted string's length comes in ALength.
template <class F>
void Walk(const intptr_t* AVector, F&& AVisit) {
  // Stops at isc_arg_end, or at once on a null vector. A counted string takes three slots (type,
  // length, pointer) and every other argument takes two (type, value). So {isc_arg_gds, c,
  // isc_arg_number, 5, isc_arg_end} gives two visits.
  for (const intptr_t* v = AVector; v && *v != isc_arg_end;) {
    if (v[0] == isc_arg_cstring) {
      AVisit(v, 3);
      v += 3;
    } else {
      AVisit(v, 2);
      v += 2;
    }
  }
}

std::vector<TEntry> Entries(const IStatus* AStatus) {
  std::vector<TEntry> entries;
  // getErrors is not const, hence the cast. Each isc_arg_gds starts a new entry, and the arguments
  // after it are added to that last entry.
  Walk(const_cast<IStatus*>(AStatus)->getErrors(), [&](const intptr_t* v, int) {
    if (v[0] == isc_arg_gds) {
      entries.push_back({v[1], {}, {}});
      return;
    }
    // Arguments that come before any gds code have no entry to belong to and are dropped.
    if (entries.empty()) return;
    if (v[0] == isc_arg_string || v[0] == isc_arg_interpreted)
      entries.back().Texts.push_back(Win1252ToUtf8(reinterpret_cast<const char*>(v[1])));
    else if (v[0] == isc_arg_cstring)
      entries.back().Texts.push_back(
          Win1252ToUtf8(std::string(reinterpret_cast<const char*>(v[2]), size_t(v[1]))));
    else if (v[0] == isc_arg_number)
      entries.back().Numbers.push_back(v[1]);
  });
  return entries;
}

// Returns the first entry with ACode, or null. The pointer points into AEntries and is valid only
// while that vector lives.
const TEntry* Find(const std::vector<TEntry>& AEntries, intptr_t ACode) {
  auto it = std::find_if(AEntries.begin(), AEntries.end(),
                         [&](const TEntry& e) { return e.Code == ACode; });
  return it == AEntries.end() ? nullptr : &*it;
}

// Looks at every entry, not just the first, so a code anywhere in the chain counts.
bool HasAny(const std::vector<TEntry>& AEntries, std::initializer_list<intptr_t> ACodes) {
  return std::any_of(ACodes.begin(), ACodes.end(),
                     [&](intptr_t c) { return Find(AEntries, c) != nullptr; });
}

// The identifiers quoted in a server text: "T"."C" gives T and C.
std::vector<std::string> QuotedNames(const std::string& AText) {
  std::vector<std::string> names;
  // Quotes are taken in pairs, and a trailing quote with no partner is ignored. For "T"."C", the
  // pairs at 0/2 and 4/6 give T, then C.
  for (size_t open = AText.find('"'); open != std::string::npos;) {
    size_t close = AText.find('"', open + 1);
    if (close == std::string::npos) break;
    names.push_back(AText.substr(open + 1, close - open - 1));
    open = AText.find('"', close + 1);
  }
  return names;
}

std::string LabelOf(const TLabelOf& ALabelOf, const std::string& AColumn) {
  // Falls back to the server's column name when there is no callback or it returns an empty label.
  std::string label = ALabelOf ? ALabelOf(AColumn) : std::string();
  return label.empty() ? AColumn : label;
}

// The column a key value names: ("COLUNA" = valor). Only the name is read.
std::string KeyColumn(const std::vector<TEntry>& AEntries) {
  // Only the first quoted name of the first key-value text is used, giving COLUNA in ("COLUNA" =
  // valor). The value is never read.
  const TEntry* key = Find(AEntries, isc_idx_key_value);
  if (!key || key->Texts.empty()) return "";
  std::vector<std::string> names = QuotedNames(key->Texts.front());
  return names.empty() ? "" : names.front();
}

}  // namespace

TFault MapFault(const IStatus* AStatus, const TLabelOf& ALabelOf) {
  // The checks run in a fixed order and the first match wins. So a trigger's own message beats
  // everything, and a lost connection is reported before a conflict or key fault in the same
  // status.
  const std::vector<TEntry> e = Entries(AStatus);
  // A rule of the database (a trigger raising an exception with its own
  // text): the vector holds the exception's name, then its message.
  if (auto except =
          std::find_if(e.begin(), e.end(), [](const TEntry& x) { return x.Code == isc_except; });
      except != e.end()) {
    std::vector<std::string> texts;
    // Gathers the texts of the isc_random entries that directly follow isc_except. The second text
    // is the message. With fewer than two texts, or an empty message, mapping goes on to the
    // checks below.
    for (auto it = except + 1; it != e.end() && it->Code == isc_random; ++it)
      texts.insert(texts.end(), it->Texts.begin(), it->Texts.end());
    if (texts.size() >= 2 && !texts[1].empty()) return {TFaultKind::RuleRefused, texts[1]};
  }
  if (HasAny(e, {isc_network_error, isc_net_read_err, isc_net_write_err, isc_net_connect_err,
                 isc_net_connect_listen_err, isc_net_event_connect_err, isc_net_lookup_err,
                 isc_conn_lost, isc_lost_db_connection, isc_att_shutdown, isc_shutdown,
                 isc_net_server_shutdown,
                 // A server that ends while it accepts the connection.
                 isc_connect_reject}))
    return {TFaultKind::ConnectionLost, "O servidor do banco de dados não responde."};
  // Deadlocks, lock conflicts and update conflicts all count as another transaction's concurrent
  // change.
  if (HasAny(e, {isc_deadlock, isc_lock_conflict, isc_update_conflict}))
    return {TFaultKind::ConcurrentChange,
            "Outro usuário gravou este registro ao mesmo tempo. Tente de novo."};
  if (HasAny(e, {isc_unique_key_violation, isc_no_dup}))
    return {TFaultKind::DuplicateKey, "Já existe um registro com este código."};
  if (HasAny(e, {isc_foreign_key_references_present}))
    return {TFaultKind::StillReferenced,
            "Este registro não pode ser excluído: outros registros se referem a ele."};
  // Without a quoted column in the key-value entry, the generic reference message is used instead
  // of one naming a field.
  if (HasAny(e, {isc_foreign_key, isc_foreign_key_target_doesnt_exist})) {
    std::string column = KeyColumn(e);
    return {TFaultKind::MissingReference,
            column.empty() ? "O registro se refere a outro que não existe (talvez tenha sido "
                             "excluído)."
                           : "O campo " + Quoted(LabelOf(ALabelOf, column)) +
                                 " se refere a um registro que não existe (talvez tenha sido "
                                 "excluído)."};
  }
  if (const TEntry* invalid = Find(e, isc_not_valid)) {
    // "validation error for column "T"."C", value "*** null ***"": the value
    // is not read, a null is what a NOT NULL column refuses.
    std::vector<std::string> names =
        invalid->Texts.empty() ? std::vector<std::string>() : QuotedNames(invalid->Texts.front());
    // The last quoted name is the column: for "T"."C" that is C. When no name is found, this check
    // is skipped and mapping goes on.
    std::string column = names.empty() ? std::string() : names.back();
    if (!column.empty())
      return {TFaultKind::RequiredColumn,
              "Campo " + Quoted(LabelOf(ALabelOf, column)) + " deve ter um valor"};
  }
  if (HasAny(e, {isc_string_truncation})) {
    const TEntry* limits = Find(e, isc_trunc_limits);
    // Numbers[0] is read as the column's limit and Numbers[1] as the length given. Limits 40 and
    // 52 give "no máximo 40 caracteres (foram informados 52)". Without both numbers, the message
    // has no figures.
    if (limits && limits->Numbers.size() >= 2)
      return {TFaultKind::TextTooLong,
              "O texto informado é longo demais: o banco de dados aceita no máximo " +
                  std::to_string(limits->Numbers[0]) + " caracteres (foram informados " +
                  std::to_string(limits->Numbers[1]) + ")."};
    return {TFaultKind::TextTooLong, "O texto informado é longo demais para o banco de dados."};
  }
  if (HasAny(e, {isc_login}))
    return {TFaultKind::LoginRefused,
            "O servidor do banco de dados recusou o usuário ou a senha (veja --db-user e "
            "--db-password-file)."};
  if (const TEntry* priv = Find(e, isc_no_priv)) {
    std::string what;
    // The first three texts are placed as "A em B C". With fewer than three, the message names no
    // detail.
    if (priv->Texts.size() >= 3)
      what = " (" + priv->Texts[0] + " em " + priv->Texts[1] + " " + priv->Texts[2] + ")";
    return {TFaultKind::NoPermission,
            "O usuário do banco de dados não tem permissão para esta operação" + what + "."};
  }
  if (HasAny(e, {isc_dyn_no_priv, isc_insufficient_svc_privileges}))
    return {TFaultKind::NoPermission,
            "O usuário do banco de dados não tem permissão para esta operação."};
  // isc_dsql_field_err is checked before isc_dsql_relation_err. The name comes from the first
  // isc_random entry in the status.
  for (intptr_t code : {isc_dsql_field_err, isc_dsql_relation_err}) {
    if (!Find(e, code)) continue;
    // The name follows in the next error (isc_random).
    const TEntry* name = Find(e, isc_random);
    return {TFaultKind::UnknownName,
            std::string("Erro no comando SQL: ") +
                (code == isc_dsql_field_err ? "coluna" : "tabela") + " desconhecida" +
                (name && !name->Texts.empty() ? " " + name->Texts.front() : std::string())};
  }
  // An I/O error counts only when it is the first entry.
  if (!e.empty() && e.front().Code == isc_io_error)
    return {TFaultKind::Other,
            "O servidor não conseguiu abrir o arquivo do banco de dados (confira o caminho e se o "
            "servidor tem acesso a ele)."};
  // Names the first gds code, or 0 for an empty status, so the person's message can be matched to
  // the log line.
  return {TFaultKind::Other, "O banco de dados recusou a operação (erro " +
                                 std::to_string(e.empty() ? 0 : e.front().Code) +
                                 "). Os detalhes estão no log do Tamblo."};
}

std::string StatusForLog(const IStatus* AStatus) {
  // The vector again without the key value entries and with the value of a
  // validation error hidden.
  std::vector<intptr_t> kept;
  // True from an isc_idx_key_value code up to the next gds code, so all of that entry's arguments
  // are left out.
  bool skipping = false;
  intptr_t code = 0;
  // The position of an argument after its gds code: 1 for the first, 2 for the second.
  int argument = 0;
  // Static so the pointer put into kept still points at live text when the filtered status is
  // read.
  static const char* const kHidden = "***";
  Walk(const_cast<IStatus*>(AStatus)->getErrors(), [&](const intptr_t* v, int n) {
    if (v[0] == isc_arg_gds) {
      code = v[1];
      argument = 0;
      skipping = code == isc_idx_key_value;
    } else {
      ++argument;
    }
    if (skipping) return;
    // In a validation error the second argument is the value, e.g. "*** null ***" after "T"."C". A
    // non-number value is replaced by a plain string pointing at kHidden, so a counted string's
    // three slots become two.
    if (code == isc_not_valid && argument == 2 && v[0] != isc_arg_number) {
      kept.push_back(isc_arg_string);
      kept.push_back(reinterpret_cast<intptr_t>(kHidden));
      return;
    }
    kept.insert(kept.end(), v, v + n);
  });
  // The rebuilt vector needs its terminator for setErrors and for the walk StatusText makes.
  kept.push_back(isc_arg_end);
  IStatus* filtered = Master()->getStatus();
  filtered->setErrors(kept.data());
  std::string text = StatusText(filtered);
  filtered->dispose();
  return text;
}

// TWork::Exec, and any value outside the enum, get the generic message after the switch.
std::string DownMessage(TWork AWork) {
  switch (AWork) {
    case TWork::Read:
      return "Não foi possível ler os dados: o banco de dados está fora do ar. Tente de novo em "
             "instantes.";
    case TWork::Post:
      return "O registro não foi gravado: o banco de dados está fora do ar. Os valores digitados "
             "continuam no formulário; grave de novo em instantes.";
    case TWork::Delete:
      return "O registro não foi excluído: o banco de dados está fora do ar. Tente de novo em "
             "instantes.";
    case TWork::Exec:
      break;
  }
  return "O comando não foi executado: o banco de dados está fora do ar. Tente de novo em "
         "instantes.";
}

}  // namespace db

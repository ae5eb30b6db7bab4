// How a statement's text is read before it goes to the server: named
// parameters become positional ones and posts find their table, and quoted
// text and comments are never taken for code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/FireBird.SQLText.h"

namespace {

struct TParamsCase {
  std::string Sql;
  std::string Expected;
  std::vector<std::string> Names;
};

struct TTableCase {
  std::string Sql;
  std::string Table;
};

}  // namespace

TEST(SqlText, NamedParametersBecomePositionalOutsideQuotesAndComments) {
  const std::vector<TParamsCase> cases = {
      {"SELECT * FROM SOLICITACAO WHERE ID_SOLICITACAO = :P_ID_SOLICITACAO",
       "SELECT * FROM SOLICITACAO WHERE ID_SOLICITACAO = ?",
       {"P_ID_SOLICITACAO"}},
      // Every use is listed, in order, even a repeated name.
      {"UPDATE T SET A = :A, B = :B WHERE A = :A",
       "UPDATE T SET A = ?, B = ? WHERE A = ?",
       {"A", "B", "A"}},
      {"WHERE X=:SIM||':'", "WHERE X=?||':'", {"SIM"}},
      {"WHERE X = :p_minusculo$1", "WHERE X = ?", {"p_minusculo$1"}},
      // Inside literals, quoted names and comments.
      {"WHERE S = ':NAO' AND X = :SIM", "WHERE S = ':NAO' AND X = ?", {"SIM"}},
      {"WHERE S = 'd''agua :NAO' AND X = :SIM", "WHERE S = 'd''agua :NAO' AND X = ?", {"SIM"}},
      {"SELECT \":NAO\" FROM T WHERE X = :SIM", "SELECT \":NAO\" FROM T WHERE X = ?", {"SIM"}},
      {"SELECT 1 -- :NAO\nFROM T WHERE X = :SIM", "SELECT 1 -- :NAO\nFROM T WHERE X = ?", {"SIM"}},
      {"SELECT /* :NAO\n:NAO2 */ 1 FROM T WHERE X = :SIM",
       "SELECT /* :NAO\n:NAO2 */ 1 FROM T WHERE X = ?",
       {"SIM"}},
      // A colon not followed by a name is no parameter.
      {"SELECT A[1:2] FROM T WHERE X = : Y", "SELECT A[1:2] FROM T WHERE X = : Y", {}},
      // What is left open runs to the end and is copied as it is.
      {"WHERE S = ':NAO", "WHERE S = ':NAO", {}},
      {"SELECT 1 /* :NAO", "SELECT 1 /* :NAO", {}},
  };
  for (const TParamsCase& c : cases) {
    std::vector<std::string> names{"left over"};
    EXPECT_EQ(db::ParseSqlParams(c.Sql, names), c.Expected) << c.Sql;
    EXPECT_EQ(names, c.Names) << c.Sql;
  }
}

TEST(SqlText, BaseTableIsTheFirstFromOfTheCode) {
  const std::vector<TTableCase> cases = {
      {"SELECT\n  SIT.*\nFROM\n  SITUACAO SIT\nORDER BY\n  SIT.ID_SITUACAO", "SITUACAO"},
      {"select s.* from solicitacao s where s.id = :id", "SOLICITACAO"},
      {"SELECT 1 FROM RDB$DATABASE", "RDB$DATABASE"},
      {"SELECT FROM_DATA, DATAFROM FROM T", "T"},
      // A quoted name keeps its case and spaces.
      {"SELECT * FROM \"Tabela Mista\" TM", "Tabela Mista"},
      // The word in literals, quoted names and comments is not the clause.
      {"SELECT 'Enviado from casa' AS ORIGEM, A FROM T", "T"},
      {"SELECT \"FROM\" FROM T", "T"},
      {"SELECT A /* FROM X */ FROM T", "T"},
      {"SELECT A -- FROM Y\nFROM T", "T"},
      {"EXECUTE PROCEDURE P", ""},
  };
  for (const TTableCase& c : cases) EXPECT_EQ(db::SqlBaseTable(c.Sql), c.Table) << c.Sql;
}

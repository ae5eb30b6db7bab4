/*
 * Compiles a dataset filter text into a tree once and then tests stored rows against it. TLexer
 * cuts the text into tokens, and TParser builds TNode trees by recursive descent: OR binds
 * loosest, then AND, then NOT, then a single comparison. The parser asks the resolver for each
 * field's index and type at parse time. Evaluation reads fields straight from a TRecord's raw
 * bytes into TOperand values that view stored text without copying it. It combines results in
 * three-valued logic, where a null operand yields Unknown, and Matches accepts a row only on True.
 */
#include "platform/db/DBFilter.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/core/Classes.h"

namespace db {

namespace {

// Gives the length of a UTF-8 sequence from its lead byte. A continuation or invalid byte counts
// as one, so a scan always advances.
size_t Utf8Length(unsigned char c) {
  if (c < 0x80) return 1;
  if ((c & 0xE0) == 0xC0) return 2;
  if ((c & 0xF0) == 0xE0) return 3;
  if ((c & 0xF8) == 0xF0) return 4;
  return 1;
}

enum class TTok { End, Ident, String, Number, Op, LParen, RParen, Comma };

struct TToken {
  TTok Kind = TTok::End;
  std::string Text;  // identifier / literal / operator
  size_t Pos = 0;
};

class TLexer {
 public:
  explicit TLexer(std::string_view s) : S(s) {}

  // At the end of the text this returns an End token whose Pos is the text length, and parser
  // messages point there.
  TToken Next() {
    while (I < S.size() && std::isspace(static_cast<unsigned char>(S[I]))) ++I;
    TToken t;
    t.Pos = I;
    if (I >= S.size()) return t;
    char c = S[I];
    // Quoted literal: two quotes in a row stand for one, so 'it''s' yields it's. A missing closing
    // quote fails at the opening quote's position.
    if (c == '\'') {
      t.Kind = TTok::String;
      ++I;
      for (;;) {
        if (I >= S.size()) Fail("texto entre aspas sem fechamento", t.Pos);
        if (S[I] == '\'') {
          if (I + 1 < S.size() && S[I + 1] == '\'') {
            t.Text += '\'';
            I += 2;
            continue;
          }
          ++I;
          break;
        }
        t.Text += S[I++];
      }
      return t;
    }
    // Bracketed names may hold spaces or any character except ']', and reach the resolver without
    // the brackets.
    if (c == '[') {
      t.Kind = TTok::Ident;
      size_t end = S.find(']', I + 1);
      if (end == std::string_view::npos) Fail("nome de campo sem ']'", I);
      t.Text = std::string(S.substr(I + 1, end - I - 1));
      I = end + 1;
      return t;
    }
    // A number starts with a digit, or with '.' followed by a digit, so .5 is accepted. Dots are
    // taken greedily, so a run like 1.2.3 lexes as one token and fails later in ParseNumber.
    if (std::isdigit(static_cast<unsigned char>(c)) ||
        (c == '.' && I + 1 < S.size() && std::isdigit(static_cast<unsigned char>(S[I + 1])))) {
      t.Kind = TTok::Number;
      size_t b = I;
      while (I < S.size() && (std::isdigit(static_cast<unsigned char>(S[I])) || S[I] == '.')) ++I;
      if (I < S.size() && (S[I] == 'e' || S[I] == 'E')) {
        ++I;
        if (I < S.size() && (S[I] == '+' || S[I] == '-')) ++I;
        while (I < S.size() && std::isdigit(static_cast<unsigned char>(S[I]))) ++I;
      }
      t.Text = std::string(S.substr(b, I - b));
      return t;
    }
    // Plain names may contain '.', '$' and bytes of 0x80 and above, so dotted and accented UTF-8
    // names are one identifier. Keywords such as AND are also lexed as identifiers.
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' ||
        static_cast<unsigned char>(c) >= 0x80) {
      t.Kind = TTok::Ident;
      size_t b = I;
      while (I < S.size() &&
             (std::isalnum(static_cast<unsigned char>(S[I])) || S[I] == '_' || S[I] == '.' ||
              S[I] == '$' || static_cast<unsigned char>(S[I]) >= 0x80))
        ++I;
      t.Text = std::string(S.substr(b, I - b));
      return t;
    }
    if (c == '(') {
      ++I;
      t.Kind = TTok::LParen;
      return t;
    }
    if (c == ')') {
      ++I;
      t.Kind = TTok::RParen;
      return t;
    }
    if (c == ',') {
      ++I;
      t.Kind = TTok::Comma;
      return t;
    }
    // Two-character operators are tried before their one-character prefixes, so "<=" is not read
    // as "<" then "=". "!=" is stored as "<>" so evaluation sees one spelling.
    static const char* ops[] = {"<>", "!=", "<=", ">=", "=", "<", ">"};
    for (const char* op : ops) {
      size_t n = std::strlen(op);
      if (S.substr(I, n) == op) {
        I += n;
        t.Kind = TTok::Op;
        t.Text = std::string(op) == "!=" ? "<>" : op;
        return t;
      }
    }
    Fail(std::string("caractere inesperado '") + c + "'", I);
  }

  [[noreturn]] void Fail(const std::string& AWhat, size_t APos) const {
    throw EDatabaseError("Erro no filtro \"" + std::string(S) + "\": " + AWhat + " (posição " +
                         std::to_string(APos + 1) + ")");
  }

 private:
  std::string_view S;
  size_t I = 0;
};

bool IsKeyword(const TToken& t, const char* kw) {
  return t.Kind == TTok::Ident && core::SameText(t.Text, kw);
}

enum class T3 { False, True, Unknown };

// Unknown stays Unknown under negation.
T3 Not3(T3 v) {
  return v == T3::Unknown ? v : (v == T3::True ? T3::False : T3::True);
}

// An operand's value during evaluation, without copying stored text.
struct TOperand {
  enum { KNull, KNum, KStr, KBool } Kind = KNull;
  double Num = 0;
  // Integers keep both Int and Num, so they compare exactly with other integers and as doubles
  // with floats.
  int64_t Int = 0;
  bool IsInt = false;
  bool BoolVal = false;
  // Views either a record's bytes or a literal node's text, and is valid only while that record or
  // node lives.
  std::string_view Str;
};

// Accepts ',' as the decimal separator. The whole text must be consumed, and empty text fails.
bool ParseNumber(std::string_view s, double& out) {
  std::string tmp(s);
  for (char& ch : tmp)
    if (ch == ',') ch = '.';
  char* end = nullptr;
  out = std::strtod(tmp.c_str(), &end);
  return end && *end == '\0' && !tmp.empty();
}

}  // namespace

// Backtracking matcher that remembers only the latest '%'. On a mismatch it lets that '%' take one
// more character and retries. Example: "abc" against "a%c" matches 'a', notes the '%' at text
// position 1, fails 'b' against 'c', resumes at position 2 and matches 'c'. Bytes must agree
// exactly, including case.
bool LikeMatch(std::string_view AText, std::string_view APattern) {
  size_t t = 0, p = 0;
  size_t starP = std::string_view::npos, starT = 0;
  while (t < AText.size()) {
    if (p < APattern.size() && APattern[p] == '%') {
      starP = ++p;
      starT = t;
      continue;
    }
    if (p < APattern.size()) {
      // '_' consumes one whole UTF-8 character of the text, not one byte.
      if (APattern[p] == '_') {
        t += Utf8Length(static_cast<unsigned char>(AText[t]));
        p += Utf8Length(static_cast<unsigned char>(APattern[p]));
        continue;
      }
      if (APattern[p] == AText[t]) {
        ++t;
        ++p;
        continue;
      }
    }
    if (starP == std::string_view::npos) return false;
    // Let the last % swallow one more character and retry from there.
    starT += Utf8Length(static_cast<unsigned char>(AText[starT]));
    t = starT;
    p = starP;
  }
  while (p < APattern.size() && APattern[p] == '%') ++p;
  return p == APattern.size();
}

// Kids holds the operands in order. There are two for And, Or, Compare and Like, one for Not and
// IsNull, and for In the tested value followed by the list.
struct TFilterExpression::TNode {
  enum TKind { Field, Literal, NullLit, Compare, Like, IsNull, In, And, Or, Not } Kind;
  // Field
  int Index = -1;
  TFieldType Type = TFieldType::ftUnknown;
  // Literal
  TOperand Lit;
  std::string LitText;
  // Compare operator
  std::string Op;
  bool Negated = false;
  std::vector<std::unique_ptr<TNode>> Kids;

  explicit TNode(TKind k) : Kind(k) {}

  TOperand Value(const TRecord& r) const {
    TOperand o;
    if (Kind == Literal) {
      o = Lit;
      // The copied operand's Str is pointed at this node's own LitText on each read. A NULL
      // literal keeps the default KNull.
      if (o.Kind == TOperand::KStr) o.Str = LitText;
      return o;
    }
    // Anything that is not a field, and any null field, yields KNull.
    if (Kind != Field || r.IsNull(Index)) return o;
    std::string_view raw = r.Raw(Index);
    switch (Type) {
      case TFieldType::ftString:
      case TFieldType::ftMemo:
      case TFieldType::ftBlob:
        o.Kind = TOperand::KStr;
        o.Str = raw;
        break;
      case TFieldType::ftSmallint:
      case TFieldType::ftInteger:
      case TFieldType::ftLargeint: {
        int64_t v;
        std::memcpy(&v, raw.data(), sizeof v);
        o.Kind = TOperand::KNum;
        o.Int = v;
        o.IsInt = true;
        o.Num = static_cast<double>(v);
        break;
      }
      case TFieldType::ftBoolean:
        o.Kind = TOperand::KBool;
        o.BoolVal = !raw.empty() && raw[0] != 0;
        break;
      // Float, date, time and timestamp fields read as doubles, so dates compare as their
      // TDateTime numbers.
      default: {
        double v;
        std::memcpy(&v, raw.data(), sizeof v);
        o.Kind = TOperand::KNum;
        o.Num = v;
        break;
      }
    }
    return o;
  }

  // Returns -1, 0 or 1. It sets ok to false when the kinds cannot be compared, such as a boolean
  // against a number.
  static int CompareOperands(const TOperand& a, const TOperand& b, bool& ok) {
    ok = true;
    if (a.Kind == TOperand::KNum && b.Kind == TOperand::KNum) {
      // Two integers compare as int64_t, so values above 2^53 that would round to the same double
      // stay distinct.
      if (a.IsInt && b.IsInt) return a.Int < b.Int ? -1 : (a.Int > b.Int ? 1 : 0);
      return a.Num < b.Num ? -1 : (a.Num > b.Num ? 1 : 0);
    }
    if (a.Kind == TOperand::KStr && b.Kind == TOperand::KStr) {
      int c = a.Str.compare(b.Str);
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (a.Kind == TOperand::KBool && b.Kind == TOperand::KBool)
      return int(a.BoolVal) - int(b.BoolVal);
    // Number against text: compare as numbers when the text is one.
    if ((a.Kind == TOperand::KNum && b.Kind == TOperand::KStr) ||
        (a.Kind == TOperand::KStr && b.Kind == TOperand::KNum)) {
      const TOperand& n = a.Kind == TOperand::KNum ? a : b;
      const TOperand& s = a.Kind == TOperand::KStr ? a : b;
      double v;
      // The text is tried as a number, then with TryStrToDateTime, so a number field against '9,5'
      // compares with 9.5. When the text was on the left, the sign is flipped so the result still
      // reads as a against b.
      if (!ParseNumber(s.Str, v) && !TryStrToDateTime(s.Str, v)) {
        ok = false;
        return 0;
      }
      int c = n.Num < v ? -1 : (n.Num > v ? 1 : 0);
      return a.Kind == TOperand::KNum ? c : -c;
    }
    ok = false;
    return 0;
  }

  T3 Eval(const TRecord& r) const {
    switch (Kind) {
      // A False left side decides And without evaluating the right side. A False on either side
      // beats Unknown.
      case And: {
        T3 a = Kids[0]->Eval(r);
        if (a == T3::False) return T3::False;
        T3 b = Kids[1]->Eval(r);
        if (b == T3::False) return T3::False;
        return (a == T3::True && b == T3::True) ? T3::True : T3::Unknown;
      }
      case Or: {
        T3 a = Kids[0]->Eval(r);
        if (a == T3::True) return T3::True;
        T3 b = Kids[1]->Eval(r);
        if (b == T3::True) return T3::True;
        return (a == T3::False && b == T3::False) ? T3::False : T3::Unknown;
      }
      case Not:
        return Not3(Kids[0]->Eval(r));
      case IsNull: {
        bool isNull = Kids[0]->Value(r).Kind == TOperand::KNull;
        return (isNull != Negated) ? T3::True : T3::False;
      }
      case Like: {
        TOperand a = Kids[0]->Value(r), p = Kids[1]->Value(r);
        if (a.Kind == TOperand::KNull || p.Kind == TOperand::KNull) return T3::Unknown;
        // LIKE on a non-text operand, such as a number field, is Unknown, so the row is filtered
        // out.
        if (a.Kind != TOperand::KStr || p.Kind != TOperand::KStr) return T3::Unknown;
        return (LikeMatch(a.Str, p.Str) != Negated) ? T3::True : T3::False;
      }
      case Compare: {
        TOperand a = Kids[0]->Value(r), b = Kids[1]->Value(r);
        if (a.Kind == TOperand::KNull || b.Kind == TOperand::KNull) return T3::Unknown;
        bool ok;
        int c = CompareOperands(a, b, ok);
        if (!ok) return T3::Unknown;
        // The lexer yields only the six operators, so the last branch is ">=".
        bool res = Op == "="    ? c == 0
                   : Op == "<>" ? c != 0
                   : Op == "<"  ? c < 0
                   : Op == ">"  ? c > 0
                   : Op == "<=" ? c <= 0
                                : c >= 0;
        return res ? T3::True : T3::False;
      }
      // List items that are null or cannot be compared are skipped. NOT IN is therefore True
      // whenever no comparable item equals the value, even if the list held NULL.
      case In: {
        TOperand a = Kids[0]->Value(r);
        if (a.Kind == TOperand::KNull) return T3::Unknown;
        bool any = false;
        for (size_t i = 1; i < Kids.size(); ++i) {
          bool ok;
          TOperand b = Kids[i]->Value(r);
          if (b.Kind != TOperand::KNull && CompareOperands(a, b, ok) == 0 && ok) {
            any = true;
            break;
          }
        }
        return (any != Negated) ? T3::True : T3::False;
      }
      // A bare operand used as a condition: a boolean stands for itself, null is Unknown, and any
      // other value is False.
      case Field:
      case Literal:
      case NullLit: {
        TOperand v = Value(r);
        if (v.Kind == TOperand::KBool) return v.BoolVal ? T3::True : T3::False;
        return v.Kind == TOperand::KNull ? T3::Unknown : T3::False;
      }
      default:
        break;
    }
    return T3::Unknown;
  }
};

namespace {

using TNode = TFilterExpression::TNode;

class TParser {
 public:
  TParser(std::string_view text, const TFilterExpression::TResolver& resolve)
      : Lex(text), Resolve(resolve) {
    // Reads the first token so that Cur always holds the lookahead.
    Advance();
  }

  std::unique_ptr<TNode> ParseAll() {
    auto n = ParseOr();
    // Text left over after a full expression, such as a stray ')', is an error.
    if (Cur.Kind != TTok::End) Lex.Fail("texto inesperado \"" + Cur.Text + "\"", Cur.Pos);
    return n;
  }

 private:
  void Advance() { Cur = Lex.Next(); }

  std::unique_ptr<TNode> Binary(TNode::TKind k, std::unique_ptr<TNode> a,
                                std::unique_ptr<TNode> b) {
    auto n = std::make_unique<TNode>(k);
    n->Kids.push_back(std::move(a));
    n->Kids.push_back(std::move(b));
    return n;
  }

  std::unique_ptr<TNode> ParseOr() {
    auto left = ParseAnd();
    while (IsKeyword(Cur, "OR")) {
      Advance();
      left = Binary(TNode::Or, std::move(left), ParseAnd());
    }
    return left;
  }

  std::unique_ptr<TNode> ParseAnd() {
    auto left = ParseNot();
    while (IsKeyword(Cur, "AND")) {
      Advance();
      left = Binary(TNode::And, std::move(left), ParseNot());
    }
    return left;
  }

  // NOT binds tighter than AND, so NOT a = 1 AND b = 2 negates only the first comparison.
  std::unique_ptr<TNode> ParseNot() {
    if (IsKeyword(Cur, "NOT")) {
      Advance();
      auto n = std::make_unique<TNode>(TNode::Not);
      n->Kids.push_back(ParseNot());
      return n;
    }
    return ParseComparison();
  }

  std::unique_ptr<TNode> ParseComparison() {
    auto left = ParseOperand();
    bool negated = false;
    if (IsKeyword(Cur, "NOT")) {
      negated = true;
      Advance();
      if (!IsKeyword(Cur, "LIKE") && !IsKeyword(Cur, "IN"))
        Lex.Fail("esperado LIKE ou IN depois de NOT", Cur.Pos);
    }
    // Only one operator is taken here, so a = 1 = 2 leaves the second '=' unread and ParseAll
    // rejects it.
    if (Cur.Kind == TTok::Op) {
      auto n = std::make_unique<TNode>(TNode::Compare);
      n->Op = Cur.Text;
      Advance();
      n->Kids.push_back(std::move(left));
      n->Kids.push_back(ParseOperand());
      return n;
    }
    if (IsKeyword(Cur, "LIKE")) {
      Advance();
      auto n = std::make_unique<TNode>(TNode::Like);
      n->Negated = negated;
      n->Kids.push_back(std::move(left));
      n->Kids.push_back(ParseOperand());
      return n;
    }
    if (IsKeyword(Cur, "IN")) {
      Advance();
      if (Cur.Kind != TTok::LParen) Lex.Fail("esperado '(' depois de IN", Cur.Pos);
      Advance();
      auto n = std::make_unique<TNode>(TNode::In);
      n->Negated = negated;
      n->Kids.push_back(std::move(left));
      // At least one item is required. Items are separated by commas, and the list must end in
      // ')'.
      for (;;) {
        n->Kids.push_back(ParseOperand());
        if (Cur.Kind == TTok::Comma) {
          Advance();
          continue;
        }
        if (Cur.Kind != TTok::RParen) Lex.Fail("esperado ')'", Cur.Pos);
        Advance();
        break;
      }
      return n;
    }
    if (IsKeyword(Cur, "IS")) {
      Advance();
      auto n = std::make_unique<TNode>(TNode::IsNull);
      if (IsKeyword(Cur, "NOT")) {
        n->Negated = true;
        Advance();
      }
      if (!IsKeyword(Cur, "NULL")) Lex.Fail("esperado NULL depois de IS", Cur.Pos);
      Advance();
      n->Kids.push_back(std::move(left));
      return n;
    }
    return left;
  }

  std::unique_ptr<TNode> ParseOperand() {
    // Parentheses start a full expression, so (a OR b) AND c groups as written.
    if (Cur.Kind == TTok::LParen) {
      Advance();
      auto n = ParseOr();
      if (Cur.Kind != TTok::RParen) Lex.Fail("esperado ')'", Cur.Pos);
      Advance();
      return n;
    }
    if (Cur.Kind == TTok::String) {
      auto n = std::make_unique<TNode>(TNode::Literal);
      n->Lit.Kind = TOperand::KStr;
      n->LitText = Cur.Text;
      Advance();
      return n;
    }
    if (Cur.Kind == TTok::Number) {
      auto n = std::make_unique<TNode>(TNode::Literal);
      n->Lit.Kind = TOperand::KNum;
      if (!ParseNumber(Cur.Text, n->Lit.Num)) Lex.Fail("número inválido " + Cur.Text, Cur.Pos);
      // Literals without '.', 'e' or 'E' that fit int64_t are also kept as exact integers: 10 is
      // integral, 10.0 is not.
      if (Cur.Text.find_first_of(".eE") == std::string::npos) {
        auto [ptr, ec] =
            std::from_chars(Cur.Text.data(), Cur.Text.data() + Cur.Text.size(), n->Lit.Int);
        n->Lit.IsInt = ec == std::errc();
      }
      Advance();
      return n;
    }
    if (Cur.Kind == TTok::Ident) {
      if (core::SameText(Cur.Text, "NULL")) {
        Advance();
        return std::make_unique<TNode>(TNode::Literal);
      }
      if (core::SameText(Cur.Text, "TRUE") || core::SameText(Cur.Text, "FALSE")) {
        auto n = std::make_unique<TNode>(TNode::Literal);
        n->Lit.Kind = TOperand::KBool;
        n->Lit.BoolVal = core::SameText(Cur.Text, "TRUE");
        Advance();
        return n;
      }
      // Each field name is resolved only once, here. Its index and type stay fixed in the node for
      // every row evaluated later.
      auto ref = Resolve(Cur.Text);
      if (!ref) Lex.Fail("campo '" + Cur.Text + "' não encontrado", Cur.Pos);
      auto n = std::make_unique<TNode>(TNode::Field);
      n->Index = ref->Index;
      n->Type = ref->Type;
      Advance();
      return n;
    }
    if (Cur.Kind == TTok::End) Lex.Fail("expressão incompleta", Cur.Pos);
    Lex.Fail("texto inesperado \"" + Cur.Text + "\"", Cur.Pos);
  }

  TLexer Lex;
  const TFilterExpression::TResolver& Resolve;
  TToken Cur;
};

}  // namespace

std::unique_ptr<TFilterExpression> TFilterExpression::Parse(std::string_view AText,
                                                            const TResolver& AResolve) {
  // The constructor is private, so the object is made here. A parse failure throws before it is
  // returned, and unique_ptr frees the partial tree.
  std::unique_ptr<TFilterExpression> e(new TFilterExpression());
  TParser p(AText, AResolve);
  e->FRoot = p.ParseAll();
  return e;
}

TFilterExpression::~TFilterExpression() = default;

bool TFilterExpression::Matches(const TRecord& ARecord) const {
  // Unknown counts as not matching, so a comparison touching a null hides the row unless IS NULL
  // is used.
  return FRoot->Eval(ARecord) == T3::True;
}

}  // namespace db

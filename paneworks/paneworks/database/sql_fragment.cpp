// A small recursive-descent reader of SQL expression lists.
#include "sql_fragment.h"

#include <QVector>

namespace paneworks
{

namespace
{

// tokenize closes the list with one End token, whose text is empty. The reader relies on it to
// stop, as it never checks the list's size.
struct Token {
    enum Kind { Name, Number, Symbol, End } kind;
    QString text;
};

// Plain ASCII comparisons instead of QChar::isLetter, so that a letter such as "é" starts no name
// and makes tokenize refuse the whole text.
bool isNameStart(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           c == QLatin1Char('_');
}

bool isNameChar(QChar c)
{
    return isNameStart(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Splits the text into tokens; false on any character outside names,
// numbers, white space and the operators below.
bool tokenize(const QString &text, QVector<Token> &tokens)
{
    static const char *const twoCharSymbols[] = {"||", "<=", ">=", "<>", "!="};
    int i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (isNameStart(c)) {
            const int start = i;
            while (i < text.size() && isNameChar(text.at(i))) {
                ++i;
            }
            tokens.append({Token::Name, text.mid(start, i - start)});
        } else if (isDigit(c)) {
            const int start = i;
            while (i < text.size() && (isDigit(text.at(i)) || text.at(i) == QLatin1Char('.'))) {
                ++i;
            }
            tokens.append({Token::Number, text.mid(start, i - start)});
        } else {
            // Pairs are tried before single characters. Otherwise "a<=b" would give "<" and "=",
            // and readExpression would refuse it for want of an operand between them.
            const QString pair = text.mid(i, 2);
            bool matched = false;
            for (const char *symbol : twoCharSymbols) {
                if (pair == QLatin1String(symbol)) {
                    tokens.append({Token::Symbol, pair});
                    i += 2;
                    matched = true;
                    break;
                }
            }
            if (matched) {
                continue;
            }
            // A character outside this set ends the check: quotes, ";" and "?" are refused here,
            // and so is a single "|" or "!", which passes only as part of "||" or "!=".
            if (!QStringLiteral("(),.*+-/%=<>").contains(c)) {
                return false;
            }
            tokens.append({Token::Symbol, QString(c)});
            ++i;
        }
    }
    tokens.append({Token::End, QString()});
    return true;
}

// Reads the tokens once from left to right without stepping back: take() moves on only when it
// matches, and a false from any rule ends the whole read. The token vector is held by reference
// and must outlive the reader.
class ListReader
{
  public:
    ListReader(const QVector<Token> &tokens, SqlListKind kind) : tokens_(tokens), kind_(kind) {}

    bool readList()
    {
        do {
            if (!readItem()) {
                return false;
            }
        } while (take(Token::Symbol, ","));
        // Anything left over refuses the text: in "id name x" the item ends after the alias "name"
        // and "x" remains. Empty text and a trailing comma fail earlier, in readItem.
        return peek().kind == Token::End;
    }

  private:
    const Token &peek() const { return tokens_.at(pos_); }

    // Without text, any token of the kind matches. Names compare without case, so "DESC" is taken
    // as "desc". End is never asked for, so pos_ cannot pass it.
    bool take(Token::Kind kind, const char *text = nullptr)
    {
        const Token &t = peek();
        if (t.kind != kind || (text && t.text.compare(QLatin1String(text), Qt::CaseInsensitive) != 0)) {
            return false;
        }
        ++pos_;
        return true;
    }

    bool readItem()
    {
        // A lone "*" selects every column.
        if (kind_ == SqlListKind::Columns && take(Token::Symbol, "*")) {
            return true;
        }
        if (!readExpression()) {
            return false;
        }
        if (kind_ == SqlListKind::Columns) {
            // "as" makes the alias compulsory, so "id as" is refused; without it the alias is
            // optional and the result of take() does not matter.
            if (take(Token::Name, "as")) {
                return take(Token::Name);
            }
            take(Token::Name);
            return true;
        }
        if (!take(Token::Name, "asc")) {
            take(Token::Name, "desc");
        }
        return true;
    }

    bool readExpression()
    {
        static const char *const operators[] = {"+", "-", "*", "/", "%", "||", "=", "<", ">", "<=", ">=", "<>", "!="};
        if (!readOperand()) {
            return false;
        }
        // Operators are read as a flat chain without precedence, since only the form is checked:
        // "a + b * c" is operand, operator, operand, operator, operand.
        for (;;) {
            bool found = false;
            for (const char *op : operators) {
                if (take(Token::Symbol, op)) {
                    found = true;
                    break;
                }
            }
            if (!found) {
                return true;
            }
            if (!readOperand()) {
                return false;
            }
        }
    }

    bool readOperand()
    {
        // Signs, parentheses and arguments all recurse through here, which bounds the stack: 31
        // nested parentheses around a name reach depth 32 and pass, one more fails. The early
        // return may leave depth_ raised because failure ends the read.
        if (++depth_ > kMaxDepth) {
            return false;
        }
        const bool ok = readOperandBody();
        --depth_;
        return ok;
    }

    bool readOperandBody()
    {
        if (take(Token::Symbol, "-") || take(Token::Symbol, "+")) {
            return readOperand();
        }
        if (take(Token::Number)) {
            return true;
        }
        if (take(Token::Symbol, "(")) {
            // A subquery fails here: in "(select id)" the name "select" is read as an operand, and
            // ")" is then expected where "id" stands.
            return readExpression() && take(Token::Symbol, ")");
        }
        if (!take(Token::Name)) {
            return false;
        }
        if (take(Token::Symbol, ".")) {
            // One qualifier at most: "t.id" passes, while "s.t.id" leaves ".id" unread and is
            // refused. Returning here also keeps a qualified name from being called as a function.
            return take(Token::Name) || (kind_ == SqlListKind::Columns && take(Token::Symbol, "*"));
        }
        if (take(Token::Symbol, "(")) {
            return readArguments();
        }
        return true;
    }

    bool readArguments()
    {
        if (take(Token::Symbol, ")")) {
            return true;
        }
        // The star must be the only argument: "count(*)" passes, "count(*, id)" does not.
        if (take(Token::Symbol, "*")) {
            return take(Token::Symbol, ")");
        }
        take(Token::Name, "distinct");
        do {
            if (!readExpression()) {
                return false;
            }
        } while (take(Token::Symbol, ","));
        return take(Token::Symbol, ")");
    }

    static constexpr int kMaxDepth = 32;
    const QVector<Token> &tokens_;
    SqlListKind kind_;
    int pos_ = 0;
    int depth_ = 0;
};

} // namespace

bool isSqlExpressionList(const QString &text, SqlListKind kind)
{
    // "--" and "/*" open comments in every dialect.
    if (text.contains(QLatin1String("--")) || text.contains(QLatin1String("/*"))) {
        // This has to come before tokenizing, which would split "a--b" into two minus signs and
        // accept it as a minus -b.
        return false;
    }
    QVector<Token> tokens;
    if (!tokenize(text, tokens)) {
        return false;
    }
    return ListReader(tokens, kind).readList();
}

} // namespace paneworks

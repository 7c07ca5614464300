// Format(pattern, [args]): printf-like directives under regional settings.
#include "platform/text/Format.h"

#include <cmath>

namespace platform::text {

// Keeps the message both as std::string for what() and as QString for message().
ConvertError::ConvertError(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

namespace {

// -1 in width and precision means not given; type holds the directive letter in either case.
struct Directive {
    int width = -1;
    int precision = -1;
    bool left = false;
    QChar type;
};

// Walks the pattern once. m_next is the argument cursor shared by all directives: each directive
// and each "*" advances it, and an index prefix moves it.
class Formatter {
public:
    Formatter(QStringView pattern, const std::vector<FormatArg>& args, const Regional& r)
        : m_pattern(pattern), m_args(args), m_r(r)
    {
    }

    // False when the pattern does not fit the arguments.
    bool run(QString& out);

private:
    bool readNumber(qsizetype& i, int& value);
    // Returns null once the arguments run out, which fails the pattern.
    const FormatArg* nextArg() { return m_next < m_args.size() ? &m_args[m_next++] : nullptr; }
    bool convert(const Directive& d, const FormatArg& arg, QString& text) const;

    QStringView m_pattern;
    const std::vector<FormatArg>& m_args;
    const Regional& m_r;
    std::size_t m_next = 0;
};

// A number or "*" (taken from the arguments); answers false on a bad "*" argument.
bool Formatter::readNumber(qsizetype& i, int& value)
{
    // A "*" takes the next argument, which must be an integer; its value is narrowed to int.
    if (i < m_pattern.size() && m_pattern[i] == u'*') {
        ++i;
        const FormatArg* a = nextArg();
        if (!a || !std::holds_alternative<long long>(a->value()))
            return false;
        value = static_cast<int>(std::get<long long>(a->value()));
        return true;
    }
    // Without digits the value stays -1, which callers read as not given. Only ASCII digits count.
    value = -1;
    while (i < m_pattern.size() && m_pattern[i].isDigit() && m_pattern[i].unicode() < 0x80) {
        const int digit = m_pattern[i].unicode() - u'0';
        value = (value < 0 ? 0 : value);
        // Checking before each multiply keeps the value near a million at most, so int cannot
        // overflow.
        if (value > 100000)
            return false;
        value = value * 10 + digit;
        ++i;
    }
    return true;
}

bool Formatter::convert(const Directive& d, const FormatArg& arg, QString& text) const
{
    const auto& v = arg.value();
    // Type letters match in either case.
    const QChar t = QChar(d.type.toUpper());
    switch (t.unicode()) {
    case u'D':
    case u'U':
    case u'X': {
        if (!std::holds_alternative<long long>(v))
            return false;
        long long n = std::get<long long>(v);
        // U and X read a negative value from -2^31 upward as its 32-bit unsigned pattern: -1 gives
        // 4294967295 or "FFFFFFFF".
        if (t == u'U' || t == u'X') {
            if (n < 0 && n >= -2147483648LL)
                n += 4294967296LL;  // the 32-bit pattern read unsigned
        }
        const bool negative = n < 0;
        QString digits = t == u'X' ? QString::number(static_cast<qulonglong>(n), 16).toUpper()
                                   : QString::number(negative ? -static_cast<qulonglong>(n)
                                                              : static_cast<qulonglong>(n));
        // For integers, precision is the minimum digit count, zero-padded after the sign: "%.4d"
        // with -7 gives "-0007".
        if (d.precision > digits.size())
            digits.prepend(QString(d.precision - digits.size(), u'0'));
        text = negative ? u'-' + digits : digits;
        return true;
    }
    case u'E':
    case u'F':
    case u'G':
    case u'N':
    case u'M': {
        long double x;
        // The float types also accept integer arguments.
        if (std::holds_alternative<long double>(v))
            x = std::get<long double>(v);
        else if (std::holds_alternative<long long>(v))
            x = static_cast<long double>(std::get<long long>(v));
        else
            return false;
        switch (t.unicode()) {
        case u'E':
            // E and G use precision as significant digits, 15 when absent, with at least 3
            // exponent digits. F, N and M use it as decimals with 18 significant digits; the
            // default is 2, or the regional currencyDecimals for M.
            text = floatToStrF(x, FloatFormat::Exponent, d.precision < 0 ? 15 : d.precision, 3, m_r);
            break;
        case u'F':
            text = floatToStrF(x, FloatFormat::Fixed, 18, d.precision < 0 ? 2 : d.precision, m_r);
            break;
        case u'G':
            text = floatToStrF(x, FloatFormat::General, d.precision < 0 ? 15 : d.precision, 3, m_r);
            break;
        case u'N':
            text = floatToStrF(x, FloatFormat::Number, 18, d.precision < 0 ? 2 : d.precision, m_r);
            break;
        default:
            text = floatToStrF(x, FloatFormat::Currency, 18,
                               d.precision < 0 ? m_r.currencyDecimals : d.precision, m_r);
            break;
        }
        return true;
    }
    case u'S':
        if (!std::holds_alternative<QString>(v))
            return false;
        text = std::get<QString>(v);
        // For strings, precision cuts the text to that many characters.
        if (d.precision >= 0 && d.precision < text.size())
            text.truncate(d.precision);
        return true;
    default:
        return false;
    }
}

bool Formatter::run(QString& out)
{
    const QStringView p = m_pattern;
    qsizetype i = 0;
    while (i < p.size()) {
        if (p[i] != u'%') {
            out += p[i++];
            continue;
        }
        ++i;
        // "%%" writes a single "%".
        if (i < p.size() && p[i] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        Directive d;
        // optional argument index "n:" (or "*:")
        const qsizetype save = i;
        const std::size_t nextBefore = m_next;
        int number = -1;
        if (!readNumber(i, number))
            return false;
        if (i < p.size() && p[i] == u':') {
            // "%:" without a number goes back to the first argument.
            m_next = static_cast<std::size_t>(number < 0 ? 0 : number);
            ++i;
        } else {
            i = save;
            m_next = nextBefore;
        }
        if (i < p.size() && p[i] == u'-') {
            d.left = true;
            ++i;
        }
        if (!readNumber(i, d.width))
            return false;
        if (i < p.size() && p[i] == u'.') {
            ++i;
            if (!readNumber(i, d.precision))
                return false;
            // A "." without digits means precision 0.
            if (d.precision < 0)
                d.precision = 0;
        }
        // A pattern that ends inside a directive fails.
        if (i >= p.size())
            return false;
        d.type = p[i++];
        const FormatArg* arg = nextArg();
        if (!arg)
            return false;
        QString text;
        if (!convert(d, *arg, text))
            return false;
        // Width pads with spaces, on the right when "-" was given; longer text is never cut.
        if (d.width > text.size()) {
            const QString pad(d.width - text.size(), u' ');
            text = d.left ? text + pad : pad + text;
        }
        out += text;
    }
    return true;
}

}  // namespace

std::optional<QString> tryFormat(QStringView pattern, const std::vector<FormatArg>& args,
                                 const Regional& regional)
{
    QString out;
    Formatter f(pattern, args, regional);
    if (!f.run(out))
        return std::nullopt;
    return out;
}

// The thrown message quotes the whole pattern, not the directive that failed.
QString format(QStringView pattern, const std::vector<FormatArg>& args, const Regional& regional)
{
    std::optional<QString> out = tryFormat(pattern, args, regional);
    if (!out)
        throw ConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument")
                               .arg(pattern));
    return *out;
}

QString format(QStringView pattern, std::initializer_list<FormatArg> args, const Regional& regional)
{
    return format(pattern, std::vector<FormatArg>(args), regional);
}

}  // namespace platform::text

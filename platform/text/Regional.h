#pragma once
// Regional settings: separators, date and time patterns, day and month names and the money
// format that every number and date text of the program follows. A default-constructed
// record holds the Turkish settings; callers that need others pass their own record (there
// is no process-wide switch). Patterns use the date-time pattern language of Format.h.
#include <QChar>
#include <QString>
#include <array>

namespace platform::text {

struct Regional {
    QChar decimalSeparator = u',';
    QChar thousandSeparator = u'.';
    QChar dateSeparator = u'.';  // written for "/" in date-time patterns
    QChar timeSeparator = u':';  // written for ":" in date-time patterns

    QString shortDateFormat = QStringLiteral("dd.MM.yyyy");
    QString longDateFormat = QStringLiteral("dd MMMM yyyy dddd");
    QString shortTimeFormat = QStringLiteral("HH:mm");
    QString longTimeFormat = QStringLiteral("HH:mm:ss");
    QString timeAMString = QStringLiteral("ÖÖ");
    QString timePMString = QStringLiteral("ÖS");

    // Money ("%m"): currencyFormat 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"; negCurrFormat 0..15 in
    // the classic order ("($1)", "-$1", "$-1", "$1-", "(1$)", "-1$", "1-$", "1$-", "-1 $",
    // "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $", "($ 1)", "(1 $)").
    QString currencyString = QStringLiteral("YTL");
    int currencyFormat = 3;
    int negCurrFormat = 8;
    int currencyDecimals = 2;

    std::array<QString, 12> shortMonthNames{
        QStringLiteral("Oca"), QStringLiteral("Şub"), QStringLiteral("Mar"), QStringLiteral("Nis"),
        QStringLiteral("May"), QStringLiteral("Haz"), QStringLiteral("Tem"), QStringLiteral("Ağu"),
        QStringLiteral("Eyl"), QStringLiteral("Eki"), QStringLiteral("Kas"), QStringLiteral("Ara")};
    std::array<QString, 12> longMonthNames{
        QStringLiteral("Ocak"),   QStringLiteral("Şubat"),   QStringLiteral("Mart"),
        QStringLiteral("Nisan"),  QStringLiteral("Mayıs"),   QStringLiteral("Haziran"),
        QStringLiteral("Temmuz"), QStringLiteral("Ağustos"), QStringLiteral("Eylül"),
        QStringLiteral("Ekim"),   QStringLiteral("Kasım"),   QStringLiteral("Aralık")};
    // Day names start with Sunday (index 0).
    std::array<QString, 7> shortDayNames{QStringLiteral("Paz"), QStringLiteral("Pzt"),
                                         QStringLiteral("Sal"), QStringLiteral("Çar"),
                                         QStringLiteral("Per"), QStringLiteral("Cum"),
                                         QStringLiteral("Cmt")};
    std::array<QString, 7> longDayNames{QStringLiteral("Pazar"),     QStringLiteral("Pazartesi"),
                                        QStringLiteral("Salı"),      QStringLiteral("Çarşamba"),
                                        QStringLiteral("Perşembe"),  QStringLiteral("Cuma"),
                                        QStringLiteral("Cumartesi")};

    // Two-digit years read from text fall within this many years before the current year
    // and the years after it (0 = the current century).
    int twoDigitYearCenturyWindow = 50;

    bool metric = true;                // measurement system: false = U.S. (inches, Letter)
    unsigned short primaryLanguage = 0x1F;  // primary language id of the locale (0x1F Turkish)

    // The Turkish settings (same as a default-constructed record).
    static Regional turkish() { return Regional{}; }
    // Settings with "." as decimal separator and "," for thousands (file formats that need a
    // decimal point whatever the user's settings, such as numbers in PDF text).
    static Regional invariant();
};

}  // namespace platform::text

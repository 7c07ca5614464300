// Prices, discounts, number fields, descriptions and delivery-note numbers of the daily
// movements screen, without a database.
#include "app/CariIslemKayit.h"
#include "app/FiyatIslemleri.h"
#include "platform/text/Format.h"

#include <gtest/gtest.h>

namespace {

// Builds a QString from a UTF-16 literal, so Turkish letters such as İ and Ş reach the compared
// strings without passing through a narrow-character encoding.
QString t(const char16_t *s) { return QString::fromUtf16(s); }

}  // namespace

// Each case lists the delivery-note numbers already in use and the expected proposal. The cases
// require the highest series (the part before the dash) to be chosen, and the number after the
// dash to be compared as an integer, so "A-999999" and "A-1000000" give "A-1000001".
TEST(IrsaliyeNo, ProposalFollowsTheLargestNumberOfTheHighestSeries)
{
    struct Case
    {
        const char *name;
        QStringList used;
        const char *expected;
    };
    // Six-digit numbers stay zero-padded, and a seventh digit is added without padding. Once a
    // series reaches 9999999 the proposal is empty, even when a lower series still has room.
    const Case cases[] = {
        {"none in use", {}, "A-000001"},
        {"next in six digits", {QStringLiteral("A-000099")}, "A-000100"},
        {"seven digits without leading zeros", {QStringLiteral("B-999999")}, "B-1000000"},
        // As text "A-999999" sorts after "A-1000000"; numerically it does not.
        {"numeric within the series", {QStringLiteral("A-999999"), QStringLiteral("A-1000000")}, "A-1000001"},
        {"highest series wins", {QStringLiteral("A-000500"), QStringLiteral("B-000002")}, "B-000003"},
        {"blank mask text ignored", {QStringLiteral(" -      "), QStringLiteral("A-000005")}, "A-000006"},
        {"only junk", {QStringLiteral("abc"), QStringLiteral("-")}, "A-000001"},
        {"digit series", {QStringLiteral("1-000041")}, "1-000042"},
        {"last number of the width", {QStringLiteral("X-9999998")}, "X-9999999"},
        // Eight digits would be refused on saving: a full series gets no proposal.
        {"series full", {QStringLiteral("X-9999999")}, ""},
        {"a lower series is no way out", {QStringLiteral("X-9999999"), QStringLiteral("A-000001")}, ""},
    };
    // SCOPED_TRACE tags any failure with the case name, so one failing row does not hide the
    // others.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IrsaliyeNoOnerisi(c.used), QString::fromLatin1(c.expected));
    }
}

// A valid number is a series character, a dash and at most seven digits. A missing dash, a quote
// among the digits and an eighth digit are each refused.
TEST(IrsaliyeNo, Validity)
{
    EXPECT_TRUE(IrsaliyeNoGecerli(QStringLiteral("A-000123")));
    EXPECT_TRUE(IrsaliyeNoGecerli(QStringLiteral("B-1000000")));
    EXPECT_FALSE(IrsaliyeNoGecerli(QStringLiteral("A-10000000")));  // eight digits: too wide for the column
    EXPECT_FALSE(IrsaliyeNoGecerli(QStringLiteral("A000123")));
    EXPECT_FALSE(IrsaliyeNoGecerli(QStringLiteral("A-12'3")));
}

// The unit word on the account card chooses the rule. A rate unit takes that percentage off the
// price. An amount unit takes a fixed sum off only while it stays below the price. Any other word,
// or a zero or empty value, asks nothing.
TEST(Indirim, RulesOfTheAccountCard)
{
    struct Case
    {
        const char *name;
        QString unit;
        QString value;
        double price;
        bool asked;
        double newPrice;
        QString offeredText;  // part of the question text
    };
    // Worked numbers: 10 % of 1,50 is 0,15, leaving 1,35; 12,5 % of 8 is 1, leaving 7; 0,25 off
    // 1,50 leaves 1,25. Amounts of 1,5 or 2 on 1,50 would leave nothing or less, so they are not
    // offered.
    const Case cases[] = {
        {"iskonto 10 % on 1,50", IskontoOraniBirimi(), QStringLiteral("10"), 1.50, true, 1.35, QStringLiteral("0,15")},
        {"iskonto 12,5 % on 8", IskontoOraniBirimi(), QStringLiteral("12,5"), 8.0, true, 7.0, QStringLiteral("1")},
        {"iskonto 0 is no rule", IskontoOraniBirimi(), QStringLiteral("0"), 1.50, false, 0, {}},
        {"iskonto empty is no rule", IskontoOraniBirimi(), QString(), 1.50, false, 0, {}},
        {"indirim 2 on 1,50 not offered", IndirimTutariBirimi(), QStringLiteral("2"), 1.50, false, 0, {}},
        {"indirim equal to the price not offered", IndirimTutariBirimi(), QStringLiteral("1,5"), 1.50, false, 0, {}},
        {"indirim 0,25 on 1,50", IndirimTutariBirimi(), QStringLiteral("0,25"), 1.50, true, 1.25, QStringLiteral("0,25")},
        {"other unit word", t(u"SAAT ÜCRETİ"), QStringLiteral("10"), 1.50, false, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Rows that ask nothing are checked only on sorulacak; yeniFiyat and metin are compared
        // only when a question is offered.
        const TIndirimTeklifi teklif = IndirimTeklifi(c.unit, c.value, c.price);
        EXPECT_EQ(teklif.sorulacak, c.asked);
        if (!c.asked)
            continue;
        EXPECT_DOUBLE_EQ(teklif.yeniFiyat, c.newPrice);
        // The offered amount is searched for with a space on each side, so the "1" of the 12,5 %
        // case cannot match inside another number in the text.
        EXPECT_TRUE(teklif.metin.contains(QStringLiteral(" ") + c.offeredText + QStringLiteral(" ")))
            << teklif.metin.toStdString();
    }
    // The two full texts pin the exact spacing and wording of each question, which differ between
    // the rate form and the amount form.
    const TIndirimTeklifi iskonto = IndirimTeklifi(IskontoOraniBirimi(), QStringLiteral("10"), 1.50);
    EXPECT_EQ(iskonto.baslik, t(u"İskonto Yapılsın mı?"));
    EXPECT_EQ(iskonto.metin, t(u"Lütfen Dikkat!          0,15  Ytl Tutarında İskonto Yapılsın mı?  Not. Cari Hesap "
                               u"Tanıtım Kartında İskonto Oranı Belirlenmiştir."));
    const TIndirimTeklifi indirim = IndirimTeklifi(IndirimTutariBirimi(), QStringLiteral("0,25"), 1.50);
    EXPECT_EQ(indirim.baslik, t(u"İndirim Yapılsın mı?"));
    EXPECT_EQ(indirim.metin, t(u"Lütfen Dikkat!  0,25 Ytl Tutarında İndirim Yapılsın mı?   Not. Cari Hesap Tanıtım "
                               u"Kartında İndirim Tutarı Belirlenmiştir."));
    // A lone comma is not a number, so the conversion error escapes the offer instead of being
    // read as a zero rate.
    EXPECT_THROW(IndirimTeklifi(IskontoOraniBirimi(), QStringLiteral(","), 1.50), platform::text::ConvertError);
}

// Numeric fields arrive right-aligned with leading spaces. Blank text reads as zero, and the comma
// is the only decimal separator.
TEST(SayiAlanlari, ConversionsAndKeys)
{
    EXPECT_EQ(SayiDegeri(u""), 0);
    EXPECT_EQ(SayiDegeri(u"   "), 0);
    EXPECT_DOUBLE_EQ(SayiDegeri(u"       12,50"), 12.5);
    EXPECT_THROW(SayiDegeri(u","), platform::text::ConvertError);
    EXPECT_THROW(SayiDegeri(u"1.5"), platform::text::ConvertError);  // the decimal separator is the comma

    // Quantities must be whole, unsigned and in range: a decimal part, a sign, a trailing letter
    // or eleven nines each throw.
    EXPECT_EQ(MiktarDegeri(u""), 0);
    EXPECT_EQ(MiktarDegeri(u"           5"), 5);
    for (const char16_t *bad : {u"1,5", u"-3", u"+3", u"5a", u"99999999999"}) {
        SCOPED_TRACE(QString::fromUtf16(bad).toStdString());
        EXPECT_THROW(MiktarDegeri(bad), platform::text::ConvertError);
    }
    // The conversion error's message is pinned word for word, including the quoted rejected text.
    try {
        MiktarDegeri(u"1,5");
    } catch (const platform::text::ConvertError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("'1,5' is not a valid integer value"));
    }

    // Key filters: a price field accepts digits and the comma, a quantity field accepts digits
    // only.
    EXPECT_TRUE(FiyatTusuGecer(u'7'));
    EXPECT_TRUE(FiyatTusuGecer(u','));
    EXPECT_FALSE(FiyatTusuGecer(u'.'));
    EXPECT_FALSE(FiyatTusuGecer(u'a'));
    EXPECT_TRUE(MiktarTusuGecer(u'0'));
    EXPECT_FALSE(MiktarTusuGecer(u','));
}

// Ready descriptions trim the padded fields before joining them. Kind 6 gives a usage sentence
// without price or total.
TEST(Aciklamalar, ReadyDescriptions)
{
    EXPECT_EQ(MiktarAciklamasi(0, QStringLiteral("           4"), QStringLiteral("ADET"), QStringLiteral("Ekmek "),
                               QStringLiteral("        1,50"), QStringLiteral("           6")),
              QStringLiteral("4 ADET Ekmek x 1,50 = 6 Ytl"));
    EXPECT_EQ(MiktarAciklamasi(6, QStringLiteral("2"), t(u"KİLO"), QStringLiteral("Un"), QStringLiteral("12"),
                               QStringLiteral("24")),
              t(u"2 KİLO Un İmalatta Kullanıldı."));
    // A thousand pieces, a forty-character name, a price and a total overrun the limit, so only
    // the cut length is checked.
    const QString uzun = MiktarAciklamasi(0, QStringLiteral("1000"), QStringLiteral("ADET"),
                                          QStringLiteral("Çok Uzun Adlı Bir Ürün Kırk Karakterlik Ad"),
                                          QStringLiteral("1,50"), QStringLiteral("1500"));
    EXPECT_EQ(uzun.size(), AciklamaUzunlugu);

    // Kinds 1, 2 and 4 describe a cash payment and kind 3 a wage entitlement; kinds 0 and 6
    // produce no amount description.
    EXPECT_EQ(TutarAciklamasi(1, QStringLiteral("      150,50")), t(u"150,50 Ytl Nakit Ödeme Yapıldı"));
    EXPECT_EQ(TutarAciklamasi(2, QStringLiteral("75")), t(u"75 Ytl Nakit Ödeme Yapıldı"));
    EXPECT_EQ(TutarAciklamasi(4, QStringLiteral("75")), t(u"75 Ytl Nakit Ödeme Yapıldı"));
    EXPECT_EQ(TutarAciklamasi(3, QStringLiteral("1200")), t(u"1200 Ytl Maaş veya Yevmiye Hakedişi"));
    EXPECT_TRUE(TutarAciklamasi(0, QStringLiteral("5")).isEmpty());
    EXPECT_TRUE(TutarAciklamasi(6, QStringLiteral("5")).isEmpty());
}

// One row per kind gives the account movement side, whether products move and in which direction,
// the till movement side, and the person type searched for (-1 when none is).
TEST(CariIslemTipleri, KindsAndTheirRows)
{
    struct Case
    {
        int kind;
        const char16_t *turu;
        bool products;
        const char16_t *productTuru;
        const char16_t *tillTuru;
        int searchKind;
    };
    const Case cases[] = {
        {0, u"Borç", true, u"Cikti", u"", 4},    {1, u"Alacak", false, u"", u"Borç", 4},
        {2, u"Borç", false, u"", u"Alacak", 1},  {3, u"Alacak", false, u"", u"", 1},
        {4, u"Borç", false, u"", u"Alacak", 5},  {5, u"Alacak", true, u"Girdi", u"", 5},
        {6, u"", true, u"Cikti", u"", -1},
    };
    // ASSERT stops the test if the list length changes, because both the case table and the at(6)
    // check depend on that count.
    ASSERT_EQ(CariIslemTipleri().size(), CariIslemTipiSayisi);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(CariHareketTuru(c.kind), t(c.turu));
        EXPECT_EQ(UrunluIslem(c.kind), c.products);
        EXPECT_EQ(UrunHareketTuru(c.kind), t(c.productTuru));
        EXPECT_EQ(KasaHareketTuru(c.kind), t(c.tillTuru));
        EXPECT_EQ(AramaKisiTipi(c.kind), c.searchKind);
    }
    EXPECT_EQ(CariIslemTipleri().at(6), t(u"Üretimde Kullanılan Malzemeler"));
}

// A till description joins the amount, a sentence for the kind and a name in brackets. Kinds 1 and
// 4 use the trade name, kind 2 uses first and last name, and kind 3 gives nothing.
TEST(CariIslemTipleri, TillDescriptionsAreCutTo50)
{
    TCariHesapBilgisi hesap;
    hesap.unvani = QStringLiteral("Öz Fırın");
    hesap.adi = QStringLiteral("Ayşe");
    hesap.soyadi = QStringLiteral("Demir");
    EXPECT_EQ(KasaAciklamasi(1, 150.5, hesap), t(u"150,5 Ytl Müşteri Ödeme Yaptı.(Öz Fırın)"));
    EXPECT_EQ(KasaAciklamasi(2, 75, hesap), t(u"75 Ytl Personele Ödeme Yapıldı.(Ayşe Demir)"));
    EXPECT_EQ(KasaAciklamasi(4, 300, hesap), t(u"300 Ytl Toptancıya Ödeme Yapıldı.(Öz Fırın)"));
    hesap.unvani = QStringLiteral("Yılmaz Gıda Ticaret ve Sanayi Limited Şirketi");
    // The long trade name pushes the text past 50 characters, so the result is cut to exactly 50
    // with its beginning intact.
    const QString uzun = KasaAciklamasi(1, 1234.56, hesap);
    EXPECT_EQ(uzun.size(), 50);
    EXPECT_TRUE(uzun.startsWith(t(u"1234,56 Ytl Müşteri Ödeme Yaptı.(Yılmaz")));
    EXPECT_TRUE(KasaAciklamasi(3, 10, hesap).isEmpty());
}

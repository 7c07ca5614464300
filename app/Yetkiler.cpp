/*
 * Builds and reads the permission text that enables menu commands, and checks working years. The
 * administrator name overrides any stored row with fifty '1'. YetkiVar reads 1-based positions, so
 * k = 0, negative k or k past the text's end all count as refused.
 */
#include "app/Yetkiler.h"

#include <stdexcept>

QString YoneticiAdi() { return QStringLiteral("yonetici"); }

QString TumYetkiler() { return QString(YetkiUzunlugu, u'1'); }

QString GecerliYetkiler(const QString &kullanici, const QString &yetki)
{
    return kullanici == YoneticiAdi() ? TumYetkiler() : yetki;
}

bool YetkiVar(const QString &yetki, int k)
{
    return k >= 1 && k <= yetki.size() && yetki.at(k - 1) == u'1';
}

QString YetkiDizisi(const QList<bool> &isaretler)
{
    QString result;
    for (bool isaret : isaretler)
        result += isaret ? u'1' : u'0';
    // A list longer than 50 keeps all its marks; only shorter lists are padded, so 3 ticks give
    // "1..." plus 47 '0'.
    while (result.size() < YetkiUzunlugu)
        result += u'0';
    return result;
}

int CalismaYiliSayisi(const QString &yil)
{
    bool ok = false;
    const int value = yil.trimmed().toInt(&ok);
    if (!ok)
        throw std::runtime_error(
            QStringLiteral("'%1' geçerli bir tamsayı değeri değil.").arg(yil).toStdString());
    return value;
}

bool CalismaYiliGecerli(const QString &yil, int buYil)
{
    const int value = CalismaYiliSayisi(yil);
    return value >= 2007 && value <= buYil;
}

#pragma once
// Command permissions: a text of "1" (allowed) and "0" (refused), one character per menu
// command in menu order, 50 characters stored. Positions beyond a short text count as "0".
// The administrator "yonetici" is allowed everything whatever its row holds.
#include <QList>
#include <QString>

inline constexpr int YetkiUzunlugu = 50;

// The administrator's user name.
QString YoneticiAdi();

// Fifty "1".
QString TumYetkiler();

// The permission string in force for `kullanici` whose row holds `yetki`.
QString GecerliYetkiler(const QString &kullanici, const QString &yetki);

// Whether command k (1-based) is allowed by `yetki`.
bool YetkiVar(const QString &yetki, int k);

// "1" for each ticked item, "0" for each other, then "0" up to 50 characters.
QString YetkiDizisi(const QList<bool> &isaretler);

// The working-year rule: a year is accepted from 2007 up to the current year. Throws
// std::runtime_error with a conversion message when `yil` is not a whole number.
bool CalismaYiliGecerli(const QString &yil, int buYil);
int CalismaYiliSayisi(const QString &yil);

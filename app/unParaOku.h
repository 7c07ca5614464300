#pragma once
// Whole numbers in Turkish words, as the documents print their totals: words joined without
// blanks, each starting with a capital letter (215 -> "İkiYüzOnBeş"). Only the last fifteen
// digits of a number are read (groups up to "Trilyon"); zero gives an empty text.
#include <QString>
#include <QStringView>
#include <array>

// The word table indexed by a digit: units words and tens words; entry 0 is empty.
struct TSayiKelimeleri {
    std::array<QString, 10> Birler;
    std::array<QString, 10> Onlar;
};

// The standard table ("Bir" .. "Dokuz", "On" .. "Doksan").
const TSayiKelimeleri& SayiKelimeleri();

// One group of three digits "htu" in words ("101" -> "YüzBir", "000" -> ""). The digits are read
// units first, then tens, then hundreds; a character that is not a digit (or a missing one in a
// shorter text) stops the reading, keeping the parts read before it.
QString UcHaneYaziya(QStringView ucHane, const TSayiKelimeleri& kelimeler = SayiKelimeleri());

// The number rounded to a whole number (halves away from zero) in words. The sign is not
// written: a negative number gives the words of its magnitude.
QString SayiyiYaziyaCevir(double sayi);

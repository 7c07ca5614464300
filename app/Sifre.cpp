#include "app/Sifre.h"

#include <QByteArray>

#include <crypt.h>

#include <memory>
#include <stdexcept>

namespace {

// Compares without an early exit, so the time taken tells nothing about the stored value.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    unsigned char difference = a.size() == b.size() ? 0 : 1;
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

QByteArray cryptBytes(const QByteArray &phrase, const QByteArray &setting)
{
    auto data = std::make_unique<crypt_data>();
    const char *out = crypt_r(phrase.constData(), setting.constData(), data.get());
    // Failures come back as null or as a text starting with '*'.
    if (!out || out[0] == '*')
        return {};
    return QByteArray(out);
}

}  // namespace

QString SifreOzeti(const QString &sifre)
{
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    if (!crypt_gensalt_rn("$y$", 0, nullptr, 0, salt, sizeof salt))
        throw std::runtime_error("Şifre için tuz üretilemedi.");
    const QByteArray hash = cryptBytes(sifre.toUtf8(), QByteArray(salt));
    if (hash.isEmpty())
        throw std::runtime_error("Şifre özeti hesaplanamadı.");
    return QString::fromLatin1(hash);
}

bool SifreOzetiMi(const QString &kayit) { return kayit.startsWith(u"$y$"); }

TSifreKontrol SifreKontrol(const QString &sifre, const QString &kayit)
{
    if (SifreOzetiMi(kayit)) {
        const QByteArray stored = kayit.toLatin1();
        const QByteArray computed = cryptBytes(sifre.toUtf8(), stored);
        if (!computed.isEmpty() && sameBytes(computed, stored))
            return TSifreKontrol::Dogru;
        return TSifreKontrol::Yanlis;
    }
    // An old row with the password in clear; an empty stored value never matches.
    if (!kayit.isEmpty() && sameBytes(sifre.toUtf8(), kayit.toUtf8()))
        return TSifreKontrol::DogruAmaAcik;
    return TSifreKontrol::Yanlis;
}

void SifreKontrolSuresi(const QString &sifre)
{
    // The salt is new for each process; the cost is the one SifreOzeti writes.
    static const QByteArray setting = [] {
        char salt[CRYPT_GENSALT_OUTPUT_SIZE];
        return crypt_gensalt_rn("$y$", 0, nullptr, 0, salt, sizeof salt) ? QByteArray(salt) : QByteArray();
    }();
    if (!setting.isEmpty())
        (void)cryptBytes(sifre.toUtf8(), setting);
}

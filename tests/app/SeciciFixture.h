#pragma once
// Test doubles shared by the screen tests: an account picker answering from a script, and an
// export filter that keeps every text line a report hands it.
#include "app/KisiArama.h"
#include "app/unCariIslem.h"
#include "app/unKisiAraBul.h"
#include "platform/db/DataSet.h"
#include "report/BRExportIntf.h"

#include <QStringList>

#include <deque>

// Shows the real picker window's data without a modal loop: each Sec() takes the next account
// number of `picks` (0 or none left: the user cancelled).
class ScriptedPicker : public TCariHesapSecici
{
public:
    explicit ScriptedPicker(TfrmKisiAraBul &window) : m_window(window) {}

    void setKisiTipi(int index) override
    {
        lastKind = index;
        m_window.setKisiTipi(index < 0 ? TumuIndeksi : index);
    }
    bool Sec(QWidget *) override
    {
        ++shown;
        m_window.Yenile();
        if (picks.empty())
            return false;
        const int no = picks.front();
        picks.pop_front();
        return no != 0 && m_window.QryKisiTemp().locate(QStringLiteral("KISI_NO"), no);
    }
    platform::db::DataSet &VeriKumesi() override { return m_window.QryKisiTemp(); }

    std::deque<int> picks;
    int lastKind = -2;
    int shown = 0;

private:
    TfrmKisiAraBul &m_window;
};

class RecordingFilter : public TBRExportFilter
{
public:
    RecordingFilter() : TBRExportFilter(QString()) {}
    void TextOut(long double, long double, const platform::gdi::Font &, platform::gdi::ColorRef, TAlignment,
                 const QString &text) override
    {
        texts << text;
    }
    QStringList texts;
};

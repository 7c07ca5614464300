#pragma once
// Helpers of the report-run tests: a probe control that logs where its band printed it, and
// a report fixture in native units (0.1 mm) on A4 with 10 mm margins.
#include "report/BandRpt.h"

#include <QString>

#include <vector>

namespace enginetest {

struct Hit {
    QString tag;
    int page = 0;
    int column = 0;
    int x = 0; // band origin, 0.1 mm
    int y = 0;
    QString data; // the probe's data-set field text, when it has one
};

// A printable that logs each Print. With pendingPasses > 0 it reports output still pending
// for that many prints of one band output (like a memo continuing on the next page).
class Probe : public TBRPrintable
{
public:
    Probe(std::vector<Hit> &log, QString tag, TBRDataSet *dataSet = nullptr, int field = 0)
        : m_log(log)
        , m_tag(std::move(tag))
        , m_dataSet(dataSet)
        , m_field(field)
    {
    }

    int pendingPasses = 0;

    void Print(int ofsX, int ofsY) override
    {
        Hit hit;
        hit.tag = m_tag;
        auto *report = dynamic_cast<TCustomBandRep *>(ParentReport());
        hit.page = report ? report->PageNumber() : -1;
        hit.column = report ? report->CurrentColumn() : -1;
        hit.x = ofsX;
        hit.y = ofsY;
        if (m_dataSet)
            hit.data = m_dataSet->FieldText(m_field);
        m_log.push_back(hit);
        if (PrintFinished())
            m_passes = pendingPasses;
        SetPrintProgressed(true);
        if (m_passes > 0) {
            --m_passes;
            SetPrintFinished(false);
        } else {
            SetPrintFinished(true);
        }
    }

private:
    std::vector<Hit> &m_log;
    QString m_tag;
    TBRDataSet *m_dataSet;
    int m_field;
    int m_passes = 0;
};

// Page: A4 portrait, 2970 long, margins 100; content runs from y 100 to 2870.
class ReportFixture
{
public:
    ReportFixture() { report.SetUnits(TBRUnit::Native); }

    // A band of the kind with height (0.1 mm) and a probe tagged tag.
    TBRCustomBand *band(TBRBandType kind, long double height, const QString &tag, TBRDataSet *dataSet = nullptr)
    {
        TBRCustomBand *b = report.CreateBand(kind);
        setup(b, height, tag, dataSet);
        return b;
    }
    template <class Band>
    Band *add(long double height, const QString &tag, TBRDataSet *dataSet = nullptr)
    {
        Band *b = report.NewBand<Band>();
        setup(b, height, tag, dataSet);
        return b;
    }
    void setup(TBRCustomBand *b, long double height, const QString &tag, TBRDataSet *dataSet)
    {
        b->SetName(tag);
        b->Size().SetUnits(TBRUnit::Native);
        b->Size().SetHeight(height);
        probes.push_back(static_cast<Probe *>(b->AddPrintable(std::make_unique<Probe>(hits, tag, dataSet))));
    }

    // Runs the report on its building thread into stored pages and waits for the end.
    std::shared_ptr<TBRPrinter> run()
    {
        hits.clear();
        report.PreviewModal();
        report.WaitForRun();
        return report.SharedPrinter();
    }

    std::vector<QString> tags() const
    {
        std::vector<QString> out;
        for (const Hit &h : hits)
            out.push_back(h.tag);
        return out;
    }
    std::vector<Hit> hitsOf(const QString &tag) const
    {
        std::vector<Hit> out;
        for (const Hit &h : hits)
            if (h.tag == tag)
                out.push_back(h);
        return out;
    }

    // The log outlives the report: destroying a report mid-run ends its run, whose probes
    // still write here until then.
    std::vector<Hit> hits;
    TBandRep report;
    std::vector<Probe *> probes;
};

} // namespace enginetest

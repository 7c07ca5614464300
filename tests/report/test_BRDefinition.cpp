// The definition loader: a layout file becomes a report that runs, broken layouts are
// refused with a message naming the file, object and key, and handlers bind by name.
#include "ControlsTestSupport.h"

#include "report/BRDefinition.h"
#include "report/BRError.h"
#include "report/grimgctrl.h"

#include <QFile>

#include <gtest/gtest.h>

#include <random>

namespace
{

// Loads JSON report layouts against a TBRDataSetOwner holding a product data set. The tests check
// the model that is built (page, environment, bands, controls, handler lists), then run it with
// handlers bound by name and read the printed texts back from the printer's pages. Broken layouts,
// randomly damaged bytes and cycles of sub-detail masters must raise EBRError, with a message that
// starts with the file name and names the object and key. Handlers bound through a definition or a
// TBRDefinitionLibrary must match a name and event signature in the layout. A caller's own
// TBRClassRegistry can add control classes.
const QString kFixture = QStringLiteral(KORVADEN_FIXTURES "/reports/UrunListesi.json");

// The products the fixture lists: three groups of ten, prices 1.50, 2.50, ...
std::unique_ptr<TBRMemoryDataSet> products()
{
    // Field indexes follow this list: 0 GRUP, 1 KOD, 2 ADI, 3 FIYAT. The detail handler later
    // reads KOD through index 1.
    auto data = std::make_unique<TBRMemoryDataSet>(u"QryUrun"_qs,
        std::vector<TBRMemoryDataSet::Field> { { u"GRUP"_qs, TBRFieldKind::String },
            { u"KOD"_qs, TBRFieldKind::Integer }, { u"ADI"_qs, TBRFieldKind::String },
            { u"FIYAT"_qs, TBRFieldKind::Float } });
    const QStringList groups { u"Ekmek"_qs, u"Pasta"_qs, u"Simit"_qs };
    // For g = 1 (Pasta) and i = 5, the record is KOD 105, ADI "Pasta 5", FIYAT 5.5. The hundreds
    // digit holds the group, so KOD % 100 gives back i.
    for (int g = 0; g < groups.size(); ++g)
        for (int i = 1; i <= 10; ++i)
            data->AppendRecord(
                { groups[g], g * 100 + i, QStringLiteral("%1 %2").arg(groups[g]).arg(i), i + 0.5 });
    return data;
}

// Returns the EBRError message, or an empty string when the action returns normally; the tests
// treat empty as "accepted". Any other exception is not caught here and reaches the test
// framework.
QString messageOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EBRError &e) {
        return e.message();
    }
    return {};
}

// Concatenates the texts of pages 1 to PageCount in page order, passing over any page for which
// GetPage returns nothing.
QStringList allTexts(TBRPrinter &printer)
{
    QStringList all;
    for (int n = 1; n <= printer.PageCount(); ++n)
        if (const auto page = printer.GetPage(n))
            all += ctltest::pageTexts(ctltest::readOps(*page));
    return all;
}

// Each test starts with a fresh product data set registered with the owner, so that layouts naming
// "QryUrun" resolve to it.
class DefinitionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        data = products();
        // The owner is given only the raw pointer; the data set itself stays owned by the
        // unique_ptr member.
        owner.AddDataSet(data.get());
    }

    std::unique_ptr<TBRDefinition> loadFixture() { return BRLoadDefinition(kFixture, &owner); }

    std::unique_ptr<TBRMemoryDataSet> data;
    // Declared after data, so it is destroyed first, while the data set it points to still exists.
    TBRDataSetOwner owner;
};

} // namespace

TEST_F(DefinitionTest, FixtureBuildsTheModel)
{
    const auto def = loadFixture();
    ASSERT_TRUE(def);
    EXPECT_EQ(def->Name(), u"RepUrunListesi"_qs);
    TCustomBandRep &report = def->Report();
    EXPECT_EQ(report.ReportTitle(), u"Ürün Listesi"_qs);
    EXPECT_EQ(report.Units(), TBRUnit::MM) << "the report keeps its own unit after loading";

    // A5 landscape with the given margins, all in 0.1 mm.
    const TBRPage &page = report.Page();
    EXPECT_EQ(page.PaperSize(), TBRPaperSize::A5);
    // Together with the width of 2100 and length of 1480 below, which make the longer side the
    // width, this matches the landscape page.
    EXPECT_EQ(page.Orientation(), 1);
    EXPECT_DOUBLE_EQ(double(page.NativeValue(TBRPage::WidthIndex)), 2100.0);
    EXPECT_DOUBLE_EQ(double(page.NativeValue(TBRPage::LengthIndex)), 1480.0);
    EXPECT_DOUBLE_EQ(double(page.NativeValue(TBRPage::LeftMarginIndex)), 150.0);
    EXPECT_DOUBLE_EQ(double(page.NativeValue(TBRPage::RightMarginIndex)), 100.0);
    // Both flags are set and no others, because the comparison is against the exact combined
    // value.
    EXPECT_EQ(report.Options, FirstPageHeader | LastPageFooter);
    // IndexOf returns a negative index for an absent name, so this checks that the layout's
    // environment defines KDV.
    EXPECT_GE(report.Functions()->IndexOf(u"KDV"_qs), 0);
    // The layout's data-set name resolves to the very object registered with the owner, not to a
    // copy.
    EXPECT_EQ(dynamic_cast<TBandRep &>(report).DataSet(), data.get());

    // Bands: kinds, exact heights, links.
    auto &detail = def->Component<TBRCustomBand>(u"BRBandDetay"_qs);
    EXPECT_EQ(detail.BandType(), TBRBandType::rbDetail);
    EXPECT_DOUBLE_EQ(double(detail.Size().NativeHeight()), 50.0);
    auto &group = def->Component<TBRGroup>(u"BRGroupGrup"_qs);
    EXPECT_EQ(group.Expression, u"QryUrun.GRUP"_qs);
    // The group's footer link resolves to the same band object that FindBand returns for that
    // name.
    EXPECT_EQ(group.FooterBand(), def->FindBand(u"BRBandGrupAlt"_qs));
    // A group with no sub-detail master is attached to the report itself.
    EXPECT_EQ(group.Master(), &report);
    auto &child = def->Component<TBRChildBand>(u"BRBandDetayCizgi"_qs);
    EXPECT_EQ(child.ParentBand(), &detail);
    // The link is set in both directions: the child knows its parent and the parent knows its
    // child.
    EXPECT_EQ(detail.ChildBand(), &child);
    EXPECT_TRUE(def->Component<TBRCustomBand>(u"BRBandSayfaBaslik"_qs).Frame().DrawBottom);

    // Controls: geometry in 0.1 mm, font, alignment, data links, picture.
    auto &price = def->Component<TBRDBText>(u"BRDBTextFiyat"_qs);
    // Geometry is checked in the layout's 0.1 mm units: Left 1100 is 110 mm and Width 300 is 30
    // mm.
    EXPECT_DOUBLE_EQ(double(price.Size().Left()), 1100.0);
    EXPECT_DOUBLE_EQ(double(price.Size().Width()), 300.0);
    EXPECT_DOUBLE_EQ(double(price.Size().Height()), 45.0);
    EXPECT_EQ(price.Alignment(), taRightJustify);
    EXPECT_FALSE(price.AutoSize());
    EXPECT_EQ(price.DataSet(), data.get());
    EXPECT_EQ(price.DataField(), u"FIYAT"_qs);
    const auto &groupText = def->Component<TBRDBText>(u"BRDBTextGrup"_qs);
    EXPECT_TRUE(groupText.Font().bold);
    EXPECT_TRUE(groupText.Font().underline);
    EXPECT_FALSE(groupText.Font().italic);
    EXPECT_EQ(groupText.Font().color, platform::gdi::rgb(0, 0, 0x80));
    EXPECT_EQ(def->Component<TBRLabel>(u"LabBaslik"_qs).Font().size, 14);
    const auto &line = def->Component<TBRShape>(u"ShpCizgi"_qs);
    EXPECT_EQ(line.Shape(), brsHorLine);
    EXPECT_EQ(line.Pen().style, platform::gdi::PenStyle::Dot);
    EXPECT_EQ(line.Pen().color, platform::gdi::rgb(0x80, 0x80, 0x80));
    EXPECT_EQ(def->Component<TBRImage>(u"ImgLogo"_qs).Picture().kind(), platform::gdi::Picture::Kind::Bitmap);
    EXPECT_EQ(def->Component<TBRSysData>(u"BRSysSayfa"_qs).Data(), brsPageNumber);

    // The lists the application's consistency test reads.
    const QStringList components = def->ComponentNames();
    // The first band in the layout comes first, so the list follows the layout's order.
    EXPECT_EQ(components.first(), u"BRBandBaslik"_qs);
    for (const QString &name : { u"LabFirma"_qs, u"BRBandDetay"_qs, u"BRExprKdvli"_qs, u"BRSysSayfa"_qs })
        EXPECT_TRUE(components.contains(name)) << name.toStdString();
    EXPECT_EQ(def->HandlerNames(),
        (QStringList { u"RepUrunListesiBeforePrint"_qs, u"LabFirmaPrint"_qs, u"BRBandDetayBeforePrint"_qs }));
    // Nothing has been bound yet, so every handler named in the layout is still unbound.
    EXPECT_EQ(def->UnboundHandlers(), def->HandlerNames());

    // Asking for a component that is absent or of another class is refused by name.
    EXPECT_NE(messageOf([&] { def->Component<TBRLabel>(u"LabYok"_qs); }).indexOf(u"LabYok"_qs), -1);
    // The name exists but belongs to a TBRDBText, so asking for a TBRLabel is refused.
    EXPECT_NE(
        messageOf([&] { def->Component<TBRLabel>(u"BRDBTextFiyat"_qs); }).indexOf(u"not of the class"_qs),
        -1);
}

TEST_F(DefinitionTest, FixtureRunsWithBoundHandlers)
{
    const auto def = loadFixture();
    int reportStarts = 0;
    int detailCalls = 0;
    // The report-level before-print handler receives the report and a flag that decides whether it
    // prints; setting the flag to true keeps the report printing.
    def->BindHandler(u"RepUrunListesiBeforePrint"_qs, [&](TCustomBandRep &, bool &print) {
        ++reportStarts;
        print = true;
    });
    // The label's print handler can rewrite the text through its QString reference; the run checks
    // below show the replacement instead of the caption.
    def->BindHandler(
        u"LabFirmaPrint"_qs, [](TBRCustomLabel &, QString &value) { value = u"K.U.V. Fırın"_qs; });
    // The detail handler skips product 5 of every group.
    def->BindHandler(u"BRBandDetayBeforePrint"_qs, [&](TBRCustomBand &, bool &print) {
        ++detailCalls;
        // This reads field 1 (KOD) of the record the report is on. KOD 205 % 100 = 5, so the fifth
        // product of each group is not printed.
        print = data->FieldValue(1).toInt() % 100 != 5;
    });
    // All three handler names from the layout are bound now.
    EXPECT_TRUE(def->UnboundHandlers().isEmpty());

    TCustomBandRep &report = def->Report();
    report.PreviewModal();
    // LastRunError and the printer are read only after WaitForRun has returned.
    report.WaitForRun();
    EXPECT_TRUE(report.LastRunError().isEmpty()) << report.LastRunError().toStdString();
    const std::shared_ptr<TBRPrinter> printer = report.SharedPrinter();
    ASSERT_TRUE(printer);
    ASSERT_GE(printer->PageCount(), 2) << "thirty records of 7 mm do not fit one A5 page";

    EXPECT_EQ(reportStarts, 1);
    // The handler is called for all 30 records, including the three it stops from printing.
    EXPECT_EQ(detailCalls, 30);
    const QStringList all = allTexts(*printer);
    const auto has = [&all](const QString &text) { return all.contains(text); };
    EXPECT_TRUE(has(u"ÜRÜN LİSTESİ"_qs));
    EXPECT_TRUE(has(u"K.U.V. Fırın"_qs)) << "the OnPrint handler changes the printed text";
    // The layout's own caption must be gone, replaced by the handler's text.
    EXPECT_FALSE(has(u"Firma"_qs));
    EXPECT_TRUE(has(u"Ekmek 1"_qs));
    EXPECT_TRUE(has(u"Simit 10"_qs));
    EXPECT_FALSE(has(u"Pasta 5"_qs)) << "the detail handler skipped it";
    EXPECT_TRUE(has(u"Ekmek"_qs)) << "group header";
    // 1.5 + 2.5 + ... + 10.5 = 60 per group, less the skipped 5.5 (sums count printed
    // records only); the prices are printed with the Turkish comma.
    EXPECT_EQ(all.count(u"Grup toplamı 54,50"_qs), 3) << all.join(u'|').toStdString();
    // Three groups of 54.50 give a grand total of 163.50.
    EXPECT_TRUE(has(u"Genel toplam 163,50"_qs)) << all.join(u'|').toStdString();
    // 1.50 is the first product's price.
    EXPECT_TRUE(has(u"KDV dahil 1,77"_qs)) << "1.50 * 1.18 through the report's KDV entry";
    for (int n = 1; n <= printer->PageCount(); ++n)
        EXPECT_TRUE(has(QStringLiteral("Sayfa %1").arg(n))) << n;
}

// Each case is loaded under one fixed file name, and the message must start with that name and
// contain each expected part.
TEST_F(DefinitionTest, BrokenDefinitionsAreRefusedWithTheirReason)
{
    // Each case is one report wrapped around the given bands (or a whole file when raw).
    struct Case {
        const char *name;
        QString json;
        bool raw;
        QStringList expected; // parts of the message
    };
    // Fills %1 with extra keys placed right after the band's Height and %2 with the Controls list,
    // so one template serves both control cases and band-key cases.
    const auto band = [](const QString &controls, const QString &extra = {}) {
        return QStringLiteral(
            R"j({"Class": "TBRBand", "Name": "BRBand1", "BandType": "rbDetail", "Height": 50%1,
            "Controls": [%2]})j")
            .arg(extra, controls);
    };
    const Case cases[] = {
        { "bad JSON", uR"j({"Report": {"Class": "TBandRep",
            "Name": "Rep1" "Bands": []}})j"_qs,
            true, { u"broken.json"_qs, u"line 2"_qs } },
        { "no report", uR"j({"Rapor": {}})j"_qs, true, { u"Rapor"_qs, u"unknown property"_qs } },
        { "unknown report class", uR"j({"Report": {"Class": "TNoSuchReport", "Name": "Rep1"}})j"_qs, true,
            { u"Report"_qs, u"Class"_qs, u"TNoSuchReport"_qs } },
        { "unknown band class", uR"j({"Class": "TBRBandX", "Name": "B"})j"_qs, false,
            { u"Bands[0]"_qs, u"TBRBandX"_qs } },
        { "control class as band", uR"j({"Class": "TBRLabel", "Name": "B"})j"_qs, false,
            { u"unknown band class \"TBRLabel\""_qs } },
        { "unknown control class", band(uR"j({"Class": "TBRKnob", "Name": "Knob1"})j"_qs), false,
            { u"BRBand1.Controls[0]"_qs, u"Class"_qs, u"TBRKnob"_qs } },
        { "unknown property", band(uR"j({"Class": "TBRLabel", "Name": "Lab1", "Colour": "#FF0000"})j"_qs),
            false, { u"Lab1"_qs, u"Colour"_qs, u"unknown property"_qs } },
        { "property of another class",
            band(uR"j({"Class": "TBRLabel", "Name": "Lab1", "DataField": "ADI"})j"_qs), false,
            { u"Lab1"_qs, u"DataField"_qs, u"unknown property"_qs } },
        { "caption on a data field", band(uR"j({"Class": "TBRDBText", "Name": "T1", "Caption": "x"})j"_qs),
            false, { u"T1"_qs, u"Caption"_qs } },
        { "unknown font key", band(uR"j({"Class": "TBRLabel", "Name": "Lab1", "Font": {"Bold": true}})j"_qs),
            false, { u"Lab1.Font"_qs, u"Bold"_qs, u"unknown property"_qs } },
        { "wrong type", band(uR"j({"Class": "TBRLabel", "Name": "Lab1", "Width": "500"})j"_qs), false,
            { u"Lab1"_qs, u"Width"_qs, u"expected a whole number, found a text"_qs } },
        { "fraction", band(uR"j({"Class": "TBRLabel", "Name": "Lab1", "Left": 10.5})j"_qs), false,
            { u"Lab1"_qs, u"Left"_qs, u"whole number"_qs } },
        { "boolean as text", band({}, uR"j(, "ForceNewPage": "true")j"_qs), false,
            { u"BRBand1"_qs, u"ForceNewPage"_qs, u"true or false"_qs } },
        { "negative size", band(uR"j({"Class": "TBRLabel", "Name": "Lab1", "Height": -45})j"_qs), false,
            { u"Lab1"_qs, u"Height"_qs, u"negative"_qs } },
        { "negative band height", band({}, uR"j(, "Height": -1)j"_qs), false,
            { u"BRBand1"_qs, u"Height"_qs } },
        { "missing data set",
            band(uR"j({"Class": "TBRDBText", "Name": "T1", "DataSet": "QryYok", "DataField": "A"})j"_qs),
            false, { u"T1"_qs, u"DataSet"_qs, u"unknown data set \"QryYok\""_qs } },
        { "field without data set", band(uR"j({"Class": "TBRDBText", "Name": "T1", "DataField": "ADI"})j"_qs),
            false, { u"T1"_qs, u"DataSet"_qs } },
        { "unknown band kind", uR"j({"Class": "TBRBand", "Name": "B", "BandType": "rbFooter"})j"_qs, false,
            { u"BandType"_qs, u"rbFooter"_qs } },
        { "unknown band link", uR"j({"Class": "TBRChildBand", "Name": "C", "ParentBand": "BRBandYok"})j"_qs,
            false, { u"C"_qs, u"ParentBand"_qs, u"BRBandYok"_qs } },
        { "child without parent", uR"j({"Class": "TBRChildBand", "Name": "C"})j"_qs, false,
            { u"C"_qs, u"ParentBand"_qs, u"missing"_qs } },
        { "master not a sub-detail",
            QStringLiteral(R"j({"Class": "TBRGroup", "Name": "G", "Master": "BRBand1"}, %1)j").arg(band({})),
            false, { u"G"_qs, u"Master"_qs, u"not a sub-detail"_qs } },
        { "duplicate name", band(uR"j({"Class": "TBRLabel", "Name": "BRBand1"})j"_qs), false,
            { u"Name"_qs, u"used twice"_qs } },
        { "name not an identifier", band(uR"j({"Class": "TBRLabel", "Name": "Lab 1"})j"_qs), false,
            { u"Name"_qs, u"Lab 1"_qs } },
        { "band without name", uR"j({"Class": "TBRBand", "Height": 10})j"_qs, false,
            { u"Bands[0]"_qs, u"Name"_qs, u"missing"_qs } },
        { "bad colour", band(uR"j({"Class": "TBRLabel", "Name": "Lab1", "Color": "red"})j"_qs), false,
            { u"Lab1"_qs, u"Color"_qs, u"#RRGGBB"_qs } },
        { "bad enumeration", band(uR"j({"Class": "TBRLabel", "Name": "Lab1", "Alignment": "taJustify"})j"_qs),
            false, { u"Lab1"_qs, u"Alignment"_qs, u"taJustify"_qs } },
        { "bad handler name", band({}, uR"j(, "BeforePrint": "do it")j"_qs), false,
            { u"BRBand1"_qs, u"BeforePrint"_qs } },
        { "picture outside the folder",
            band(uR"j({"Class": "TBRImage", "Name": "Img1", "Picture": "../pictures/small.bmp"})j"_qs), false,
            { u"Img1"_qs, u"Picture"_qs } },
        { "picture missing", band(uR"j({"Class": "TBRImage", "Name": "Img1", "Picture": "yok.bmp"})j"_qs),
            false, { u"Img1"_qs, u"Picture"_qs, u"cannot read"_qs } },
        { "not a picture",
            band(uR"j({"Class": "TBRImage", "Name": "Img1", "Picture": "UrunListesi.json"})j"_qs), false,
            { u"Img1"_qs, u"Picture"_qs, u"not a picture"_qs } },
        { "width of a tabled paper", uR"j({"Report": {"Class": "TBandRep", "Name": "Rep1",
            "Page": {"PaperSize": "A4", "Width": 1000}}})j"_qs,
            true, { u"Page"_qs, u"Width"_qs, u"Custom"_qs } },
        { "margins wider than the paper", uR"j({"Report": {"Class": "TBandRep", "Name": "Rep1",
            "Page": {"PaperSize": "A5", "LeftMargin": 1000, "RightMargin": 1000}}})j"_qs,
            true, { u"Page"_qs, u"no room"_qs } },
        { "environment lists differ", uR"j({"Report": {"Class": "TBandRep", "Name": "Rep1",
            "Functions": {"Strings": ["A", "B"], "DATA": ["1"]}}})j"_qs,
            true, { u"Functions"_qs, u"DATA"_qs } },
        { "data set given as a number",
            uR"j({"Report": {"Class": "TBandRep", "Name": "Rep1", "DataSet": 3}})j"_qs, true,
            { u"DataSet"_qs, u"expected a text"_qs } },
        { "band list not a list", uR"j({"Report": {"Class": "TBandRep", "Name": "Rep1", "Bands": {}}})j"_qs,
            true, { u"Bands"_qs, u"expected a list"_qs } },
        { "band not an object", u"42"_qs, false, { u"Bands[0]"_qs, u"expected an object"_qs } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Non-raw cases become the single entry of a minimal report's Bands list; raw cases are
        // passed exactly as written.
        const QString json = c.raw
            ? c.json
            : QStringLiteral(R"j({"Report": {"Class": "TBandRep", "Name": "Rep1", "Bands": [%1]}})j")
                  .arg(c.json);
        // The picture cases resolve against this file's folder: UrunListesi.json exists there but
        // is not a picture, and "../pictures/small.bmp" points outside that folder.
        const QString fileName = QStringLiteral(KORVADEN_FIXTURES "/reports/broken.json");
        const QString message = messageOf([&] { BRLoadDefinitionData(json.toUtf8(), fileName, &owner); });
        ASSERT_FALSE(message.isEmpty()) << "accepted";
        // Requires the file name at the very start of the message, not just somewhere in it.
        EXPECT_TRUE(message.startsWith(fileName)) << message.toStdString();
        for (const QString &part : c.expected)
            EXPECT_NE(message.indexOf(part), -1)
                << message.toStdString() << "\n  lacks: " << part.toStdString();
    }
}

TEST_F(DefinitionTest, LoadsFromAResourceWithItsPicture)
{
    // A Qt resource path, which FileName keeps unchanged; the logo picture must load from the
    // resource as well.
    const auto def = BRLoadDefinition(u":/test-reports/UrunListesi.json"_qs, &owner);
    EXPECT_EQ(def->FileName(), u":/test-reports/UrunListesi.json"_qs);
    EXPECT_EQ(def->Component<TBRImage>(u"ImgLogo"_qs).Picture().kind(), platform::gdi::Picture::Kind::Bitmap);
}

TEST_F(DefinitionTest, MissingFileIsReportedByName)
{
    // A resource path that does not exist must produce an EBRError that names it.
    const QString message = messageOf([&] { BRLoadDefinition(u":/reports/Yok.json"_qs, &owner); });
    EXPECT_NE(message.indexOf(u":/reports/Yok.json"_qs), -1) << message.toStdString();
}

TEST_F(DefinitionTest, HandlerBinding)
{
    // Ortak is used as BeforePrint by two bands; the other four names each appear once.
    const QByteArray json = R"j({"Report": {"Class": "TBandRep", "Name": "Rep1", "OnStartPage": "Sayfa",
        "AfterPrint": "Bitti",
        "Bands": [
          {"Class": "TBRBand", "Name": "B1", "BandType": "rbDetail", "BeforePrint": "Ortak", "AfterPrint": "Sonra"},
          {"Class": "TBRBand", "Name": "B2", "BandType": "rbSummary", "BeforePrint": "Ortak"},
          {"Class": "TBRSubDetail", "Name": "S1", "DataSet": "QryUrun", "OnNeedData": "Veri"}
        ]}})j";
    const auto def = BRLoadDefinitionData(json, u"handlers.json"_qs, &owner);
    // Ortak appears once although two bands use it. The expected list puts Bitti before Sayfa
    // although OnStartPage comes first in the text, so the list does not follow the text's key
    // order.
    EXPECT_EQ(def->HandlerNames(),
        (QStringList { u"Bitti"_qs, u"Sayfa"_qs, u"Ortak"_qs, u"Sonra"_qs, u"Veri"_qs }));

    // One name used by two bands binds both.
    int calls = 0;
    // One binding fills the before-print event of both B1 and B2.
    def->BindHandler(u"Ortak"_qs, [&](TBRCustomBand &, bool &) { ++calls; });
    bool print = true;
    // The events are fired directly, without a report run, to count the calls.
    def->FindBand(u"B1"_qs)->BeforePrint(*def->FindBand(u"B1"_qs), print);
    def->FindBand(u"B2"_qs)->BeforePrint(*def->FindBand(u"B2"_qs), print);
    EXPECT_EQ(calls, 2);

    // An after-print handler taking the flag by value binds to the after-print event only.
    def->BindHandler(u"Sonra"_qs, [](TBRCustomBand &, bool) {});
    EXPECT_TRUE(bool(def->FindBand(u"B1"_qs)->AfterPrint));
    // The sub-detail's need-data handler takes the panel pointer and a flag by reference that says
    // whether more data follows.
    def->BindHandler(u"Veri"_qs, [](TBRBasePanel *, bool &more) { more = false; });
    // The report's start-page handler takes only the report.
    def->BindHandler(u"Sayfa"_qs, [](TCustomBandRep &) {});
    EXPECT_TRUE(bool(def->Report().OnStartPage));
    // Only the report's AfterPrint handler, Bitti, is still unbound.
    EXPECT_EQ(def->UnboundHandlers(), QStringList { u"Bitti"_qs });

    struct Case {
        const char *name;
        std::function<void()> bind;
        QStringList expected;
    };
    // In "wrong signature", the message includes "void()", the shape that the report-level
    // after-print handler expects; the binding at the end of this test uses that shape.
    const Case refused[] = {
        { "name not in the layout", [&] { def->BindHandler(u"Yok"_qs, [](TBRCustomBand &, bool &) {}); },
            { u"handlers.json"_qs, u"Rep1"_qs, u"Yok"_qs } },
        { "wrong signature", [&] { def->BindHandler(u"Bitti"_qs, [](TBRCustomBand &, bool &) {}); },
            { u"handlers.json"_qs, u"Rep1"_qs, u"AfterPrint"_qs, u"Bitti"_qs, u"void()"_qs } },
        { "before-print handler for an after-print event",
            [&] { def->BindHandler(u"Sonra"_qs, [](TBRCustomBand &, bool &) {}); },
            { u"B1"_qs, u"AfterPrint"_qs } },
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.name);
        const QString message = messageOf(c.bind);
        for (const QString &part : c.expected)
            EXPECT_NE(message.indexOf(part), -1)
                << message.toStdString() << "\n  lacks: " << part.toStdString();
    }
    EXPECT_EQ(def->UnboundHandlers(), QStringList { u"Bitti"_qs }) << "a refused binding binds nothing";
    // A callable with no parameters matches the report's AfterPrint and completes the bindings.
    def->BindHandler(u"Bitti"_qs, [] {});
    EXPECT_TRUE(def->UnboundHandlers().isEmpty());
}

TEST_F(DefinitionTest, LibraryKeepsReportsByName)
{
    // The library keys loaded definitions by report name.
    TBRDefinitionLibrary library;
    library.Load(kFixture, &owner);
    EXPECT_EQ(library.ReportNames(), QStringList { u"RepUrunListesi"_qs });
    // Lookup ignores case: "repurunlistesi" finds RepUrunListesi.
    EXPECT_NE(library.Find(u"repurunlistesi"_qs), nullptr);
    EXPECT_EQ(library.Find(u"RepYok"_qs), nullptr);
    // Loading the same report name a second time is refused.
    EXPECT_NE(messageOf([&] { library.Load(kFixture, &owner); }).indexOf(u"already loaded"_qs), -1);

    bool called = false;
    // The library's form takes the report name first and forwards to that definition's binding.
    library.BindHandler(
        u"RepUrunListesi"_qs, u"LabFirmaPrint"_qs, [&](TBRCustomLabel &, QString &) { called = true; });
    QString text;
    auto &label = library.Definition(u"RepUrunListesi"_qs).Component<TBRLabel>(u"LabFirma"_qs);
    // The label's OnPrint is fired directly to prove that the library's binding reached it.
    label.OnPrint(label, text);
    EXPECT_TRUE(called);
    // An unknown report name is refused with a message that names it.
    EXPECT_NE(
        messageOf([&] { library.BindHandler(u"RepYok"_qs, u"X"_qs, [] {}); }).indexOf(u"RepYok"_qs), -1);
}

TEST_F(DefinitionTest, RegistryTakesClassesOfTheApplication)
{
    // The standard classes, in the order of registration at start-up.
    const QStringList names = BRClassRegistry().ClassNames();
    const QStringList first { u"TBandRep"_qs, u"TBRBand"_qs, u"TBRGroup"_qs, u"TBRSubDetail"_qs,
        u"TBRExpr"_qs, u"TBRShape"_qs, u"TBRChildBand"_qs };
    EXPECT_EQ(names.mid(0, first.size()), first);
    for (const QString &name :
        { u"TBRLabel"_qs, u"TBRMemo"_qs, u"TBRDBText"_qs, u"TBRSysData"_qs, u"TBRImage"_qs, u"TBRDBImage"_qs,
            u"TBRHRule"_qs, u"TBRPDFShape"_qs, u"TBRGrImage"_qs, u"TBRGrDBImage"_qs })
        EXPECT_TRUE(names.contains(name)) << name.toStdString();

    // A registry of the caller's own: a label class of the application, known by name.
    class TAmountLabel : public TBRLabel
    {
    };
    TBRClassRegistry registry;
    // A new registry starts with no classes, so the standard ones are added before the
    // application's own; otherwise TBandRep and TBRBand in the layout would be unknown.
    BRRegisterStandardClasses(registry);
    registry.RegisterControl(u"TAmountLabel"_qs, [] { return std::make_unique<TAmountLabel>(); });
    const QByteArray json = R"j({"Report": {"Class": "TBandRep", "Name": "Rep1", "Bands": [
        {"Class": "TBRBand", "Name": "B1", "Controls": [
          {"Class": "TAmountLabel", "Name": "LabTutar", "Caption": "0,00", "Width": 300}]}]}})j";
    // The registry is passed as the fourth argument; the three-argument call further down uses the
    // process-wide one.
    const auto def = BRLoadDefinitionData(json, u"app.json"_qs, &owner, registry);
    EXPECT_EQ(def->Component<TBRLabel>(u"LabTutar"_qs).Caption(), u"0,00"_qs);
    // The control is built by the registered factory, so its dynamic type is the application's
    // class, not plain TBRLabel.
    EXPECT_NE(dynamic_cast<TAmountLabel *>(def->FindControl(u"LabTutar"_qs)), nullptr);
    // The process-wide registry does not know it.
    EXPECT_NE(
        messageOf([&] { BRLoadDefinitionData(json, u"app.json"_qs, &owner); }).indexOf(u"TAmountLabel"_qs),
        -1);
}

TEST_F(DefinitionTest, EveryControlClassTakesItsProperties)
{
    // Every property key of each class is used at least once, including the sub-detail's header
    // and footer links, which point forward to bands defined later in the list.
    const QByteArray json = R"j({"Report": {"Class": "TBandRep", "Name": "Rep1",
      "Page": {"PaperSize": "Custom", "Width": 2200, "Length": 1400, "Columns": 2, "ColumnSpace": 50},
      "Functions": {"Strings": ["A", "B"], "DATA": ["1", "A+1"]},
      "Frame": {"DrawTop": true, "DrawBottom": true, "Width": 3},
      "PrevFormStyle": "fsNormal", "PreviewInitialState": "wsMaximized", "PrevInitialZoom": "brZoomOther",
      "Zoom": 150, "PreviewWidth": 900, "PreviewHeight": 650, "PrevShowThumbs": false, "PrevShowSearch": false,
      "Bands": [
        {"Class": "TBRBand", "Name": "B1", "BandType": "rbDetail", "Height": 100, "LinkBand": "B2",
         "ForceNewPage": true, "KeepOnOnePage": true, "PreCaluculateBandHeight": true, "Color": "#FFFF00",
         "Controls": [
          {"Class": "TBRMemo", "Name": "Memo1", "Lines": ["bir", "iki"], "AutoStretch": true, "WordWrap": false},
          {"Class": "TBRExpr", "Name": "Expr1", "Expression": "SUM(FIYAT)", "Master": "S1", "ResetAfterPrint": true},
          {"Class": "TBRHRule", "Name": "Rule1", "Pen": {"Width": 3}, "VertAdjust": 2},
          {"Class": "TBRPDFShape", "Name": "Pdf1", "ShapeType": "brsCircle", "Brush": {"Style": "Clear"}},
          {"Class": "TBRGrImage", "Name": "Gr1", "Picture": "logo.bmp", "ClipImage": true},
          {"Class": "TBRGrDBImage", "Name": "GrDb1", "DataSet": "QryUrun", "DataField": "ADI", "FitMode": "fmKeepWidth"},
          {"Class": "TBRDBImage", "Name": "Db1", "DataSet": "QryUrun", "DataField": "ADI", "Center": false},
          {"Class": "TBRLabel", "Name": "Lab1", "Transparent": true, "Visible": false,
           "Frame": {"DrawTop": true, "DrawLeft": true, "Width": 2, "Style": "Dash", "Color": "#FF0000"}}
        ]},
        {"Class": "TBRBand", "Name": "B2", "BandType": "rbSummary"},
        {"Class": "TBRSubDetail", "Name": "S1", "DataSet": "QryUrun", "HeaderBand": "SH", "FooterBand": "SF",
         "PrintBefore": true, "PrintIfEmpty": false, "Master": "Rep1"},
        {"Class": "TBRBand", "Name": "SH", "BandType": "rbGroupHeader"},
        {"Class": "TBRBand", "Name": "SF", "BandType": "rbGroupFooter"}
      ]}})j";
    const auto def
        = BRLoadDefinitionData(json, QStringLiteral(KORVADEN_FIXTURES "/reports/all.json"), &owner);
    const TBRPage &page = def->Report().Page();
    EXPECT_EQ(page.PaperSize(), TBRPaperSize::Custom);
    EXPECT_DOUBLE_EQ(double(page.NativeValue(TBRPage::WidthIndex)), 2200.0);
    EXPECT_DOUBLE_EQ(double(page.NativeValue(TBRPage::LengthIndex)), 1400.0);
    EXPECT_EQ(page.Columns(), 2);
    EXPECT_DOUBLE_EQ(double(page.NativeValue(TBRPage::ColumnSpaceIndex)), 50.0);
    TBREvEnvironment &env = *def->Report().Functions();
    // Values are read only between Prepare and Unprepare. B is "A+1" with A = 1, so it evaluates
    // to 2.
    env.Prepare();
    EXPECT_EQ(env.GetValue(u"B"_qs).intValue, 2);
    env.Unprepare();
    const TBRFrame &reportFrame = def->Report().Frame();
    EXPECT_TRUE(reportFrame.DrawTop && reportFrame.DrawBottom && !reportFrame.DrawLeft);
    EXPECT_EQ(reportFrame.Width, 3);
    const auto &rep = dynamic_cast<const TBandRep &>(def->Report());
    EXPECT_EQ(rep.PrevFormStyle, fsNormal);
    EXPECT_EQ(rep.PreviewInitialState, wsMaximized);
    EXPECT_EQ(rep.PrevInitialZoom, brZoomOther);
    EXPECT_EQ(rep.Zoom(), 150);
    EXPECT_EQ(rep.PreviewWidth(), 900);
    EXPECT_EQ(rep.PreviewHeight(), 650);
    EXPECT_FALSE(rep.PrevShowThumbs);
    EXPECT_FALSE(rep.PrevShowSearch);

    auto &b1 = def->Component<TBRCustomBand>(u"B1"_qs);
    EXPECT_EQ(b1.LinkBand(), def->FindBand(u"B2"_qs));
    EXPECT_TRUE(b1.ForceNewPage);
    EXPECT_TRUE(b1.KeepOnOnePage);
    EXPECT_TRUE(b1.PreCaluculateBandHeight);
    EXPECT_EQ(b1.Color(), platform::gdi::rgb(255, 255, 0));

    auto &memo = def->Component<TBRMemo>(u"Memo1"_qs);
    EXPECT_EQ(memo.Lines(), (QStringList { u"bir"_qs, u"iki"_qs }));
    EXPECT_TRUE(memo.AutoStretch());
    EXPECT_FALSE(memo.WordWrap());
    auto &sub = def->Component<TBRSubDetail>(u"S1"_qs);
    // Master "S1" on an expression resolves to the sub-detail's Controller(), not to the
    // sub-detail band object.
    EXPECT_EQ(def->Component<TBRExpr>(u"Expr1"_qs).Master(), &sub.Controller());
    EXPECT_TRUE(def->Component<TBRExpr>(u"Expr1"_qs).ResetAfterPrint());
    EXPECT_EQ(sub.DataSet(), data.get());
    EXPECT_EQ(sub.HeaderBand(), def->FindBand(u"SH"_qs));
    EXPECT_EQ(sub.FooterBand(), def->FindBand(u"SF"_qs));
    EXPECT_TRUE(sub.PrintBefore());
    EXPECT_FALSE(sub.PrintIfEmpty());
    // Master "Rep1" resolves to the report, so a sub-detail can hang directly under it.
    EXPECT_EQ(sub.Master(), &def->Report());
    EXPECT_EQ(def->Component<TBRHRule>(u"Rule1"_qs).Pen().width, 3);
    EXPECT_EQ(def->Component<TBRHRule>(u"Rule1"_qs).VertAdjust(), 2);
    EXPECT_EQ(def->Component<TBRPDFShape>(u"Pdf1"_qs).ShapeType(), brsCircle);
    EXPECT_EQ(def->Component<TBRPDFShape>(u"Pdf1"_qs).Brush().style, platform::gdi::BrushStyle::Clear);
    EXPECT_TRUE(def->Component<TBRGrImage>(u"Gr1"_qs).ClipImage());
    EXPECT_EQ(def->Component<TBRGrImage>(u"Gr1"_qs).Picture().kind(), platform::gdi::Picture::Kind::Bitmap);
    EXPECT_EQ(def->Component<TBRGrDBImage>(u"GrDb1"_qs).FitMode(), fmKeepWidth);
    EXPECT_FALSE(def->Component<TBRDBImage>(u"Db1"_qs).Center());
    const auto &lab = def->Component<TBRLabel>(u"Lab1"_qs);
    EXPECT_TRUE(lab.Transparent());
    EXPECT_FALSE(lab.Visible());
    EXPECT_TRUE(lab.Frame().DrawTop && lab.Frame().DrawLeft && !lab.Frame().DrawRight);
    EXPECT_EQ(lab.Frame().Width, 2);
    EXPECT_EQ(lab.Frame().Style, platform::gdi::PenStyle::Dash);
    EXPECT_EQ(lab.Frame().Color, platform::gdi::rgb(255, 0, 0));
}

TEST_F(DefinitionTest, SubDetailMastersInACircleAreRefused)
{
    // S1 and S2 each name the other as master, a two-step cycle that must be refused.
    const QByteArray json = R"j({"Report": {"Class": "TBandRep", "Name": "Rep1", "Bands": [
        {"Class": "TBRSubDetail", "Name": "S1", "Master": "S2"},
        {"Class": "TBRSubDetail", "Name": "S2", "Master": "S1"}]}})j";
    const QString message = messageOf([&] { BRLoadDefinitionData(json, u"circle.json"_qs, &owner); });
    EXPECT_NE(message.indexOf(u"Master"_qs), -1) << message.toStdString();
    EXPECT_NE(message.indexOf(u"circle"_qs), -1) << message.toStdString();
}

TEST_F(DefinitionTest, DamagedFilesLoadOrFailCleanly)
{
    QFile file(kFixture);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    // Fixed seed: the same damaged files on every run. Each one either loads or is refused
    // with EBRError; anything else (another exception, a crash) fails the test.
    std::mt19937 random(20261212);
    // Returns an index in [0, size) from the shared generator, so the whole sequence of damage is
    // fixed by the seed.
    const auto position = [&](qsizetype size) { return qsizetype(random() % quint32(size)); };
    int refused = 0;
    for (int i = 0; i < 400; ++i) {
        QByteArray bytes = good;
        // Four kinds of damage, one per value of i % 4, so each kind is applied 100 times over the
        // 400 iterations.
        switch (i % 4) {
        case 0:
            bytes.truncate(position(bytes.size()));
            break;
        case 1:
            bytes[position(bytes.size())] = char(random() % 256);
            break;
        case 2:
            // Removes between 1 and 40 bytes starting at a random position.
            bytes.remove(position(bytes.size()), 1 + qsizetype(random() % 40));
            break;
        default: {
            // A digit swapped for a sign or a large number: sizes out of range.
            const qsizetype at = bytes.indexOf('0', position(bytes.size()));
            if (at >= 0)
                bytes.replace(at, 1, (random() % 2) ? QByteArray("-1") : QByteArray("99999999999"));
        }
        }
        SCOPED_TRACE(i);
        // Only EBRError is caught; any other exception leaves the test and fails it.
        try {
            BRLoadDefinitionData(bytes, kFixture, &owner);
        } catch (const EBRError &) {
            ++refused;
        }
    }
    // More than 100 of the 400 damaged files must be refused, so the test fails if most damage
    // went through without an error.
    EXPECT_GT(refused, 100);
}

// A label that keeps its size keeps it whatever its font: the font is set after AutoSize.
TEST_F(DefinitionTest, FixedSizeLabelKeepsItsWidthWithItsOwnFont)
{
    // AutoSize is false and the bold 12-point font comes after it in the text, so any width change
    // would have to come from the font.
    const QByteArray json = R"j({"Report": {"Class": "TBandRep", "Name": "Rep1", "Bands": [
        {"Class": "TBRBand", "Name": "B1", "BandType": "rbTitle", "Height": 100, "Controls": [
          {"Class": "TBRLabel", "Name": "Antet_07_01", "AutoSize": false, "Left": 10, "Width": 1300,
           "Height": 50, "Font": {"Name": "Arial", "Size": 12, "Style": ["Bold"]}, "Caption": "Kısa"}
        ]}]}})j";
    const auto def = BRLoadDefinitionData(json, u"font.json"_qs, &owner);
    const auto &label = def->Component<TBRLabel>(u"Antet_07_01"_qs);
    // The width stays at the 1300 given in the layout.
    EXPECT_DOUBLE_EQ(double(label.Size().Width()), 1300.0);
}

// An auto-sized label loaded from a layout file keeps the aligned edge of its box as laid out
// (Left 500, Width 400): the left edge, the right edge or the centre, for a text narrower and
// one wider than the box, whatever order the layout's keys come in. Read from the stored page.
TEST_F(DefinitionTest, AutoSizedLabelsKeepTheirAlignedEdgeWhateverTheKeyOrder)
{
    const QString shortText = u"Kısa"_qs;
    const QString longText = u"Çok uzun bir başlık, kutusunun iki katından da geniş"_qs;
    // The label's keys, in the orders a layout may hold them.
    const QStringList keys { u"\"AutoSize\": true"_qs, u"\"Left\": 500"_qs, u"\"Top\": 20"_qs,
        u"\"Width\": 400"_qs, u"\"Height\": 50"_qs, u"\"Font\": {\"Name\": \"Arial\", \"Size\": 10}"_qs,
        u"\"Alignment\": \"%1\""_qs, u"\"Caption\": \"%2\""_qs };
    // Four orders in all: as listed, reversed, mixed and shuffled. With 3 alignments and 2 texts
    // that makes 24 runs.
    std::vector<QStringList> orders { keys, QStringList(keys.rbegin(), keys.rend()) };
    {
        // Alignment and caption before the box, auto-size in the middle.
        QStringList mixed { keys[6], keys[7], keys[3], keys[0], keys[1], keys[5], keys[2], keys[4] };
        orders.push_back(mixed);
        // A fixed seed gives the same shuffled order on every run.
        std::mt19937 random(35);
        QStringList shuffled = keys;
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        orders.push_back(shuffled);
    }
    struct Case {
        const char *name;
        TAlignment alignment;
        const char *alignmentName;
    };
    const Case cases[] = {
        { "left", taLeftJustify, "taLeftJustify" },
        { "right", taRightJustify, "taRightJustify" },
        { "centre", taCenter, "taCenter" },
    };
    for (const Case &c : cases) {
        for (const QString &text : { shortText, longText }) {
            for (size_t order = 0; order < orders.size(); ++order) {
                SCOPED_TRACE(testing::Message() << c.name << (text == shortText ? ", short" : ", long")
                                                << ", key order " << order);
                // join builds the label's keys, then arg puts the alignment name into %1 and the
                // text into %2.
                const QString label = orders[order].join(u", "_qs).arg(QLatin1String(c.alignmentName), text);
                const QString json = uR"({"Report": {"Class": "TBandRep", "Name": "Rep1", "Bands": [
                    {"Class": "TBRBand", "Name": "B1", "BandType": "rbTitle", "Height": 100, "Controls": [
                      {"Class": "TBRLabel", "Name": "LabBaslik", %1}]}]}})"_qs.arg(label);
                const auto def = BRLoadDefinitionData(json.toUtf8(), u"autosize.json"_qs, &owner);
                TCustomBandRep &report = def->Report();
                report.PreviewModal();
                report.WaitForRun();
                ASSERT_TRUE(report.LastRunError().isEmpty()) << report.LastRunError().toStdString();
                const std::shared_ptr<TBRPrinter> printer = report.SharedPrinter();
                ASSERT_TRUE(printer && printer->PageCount() == 1);
                std::vector<ctltest::PlacedText> texts = ctltest::placedTexts(*printer->GetPage(1));
                // The title band holds only this label, so the page must carry exactly one text.
                ASSERT_EQ(texts.size(), 1u);
                EXPECT_EQ(texts[0].text, text);
                // The box on the page: the left margin (10 mm) and the label's 500 to 900.
                const int boxLeft = printer->XPos(600), boxRight = printer->XPos(1000);
                const int width = texts[0].right - texts[0].left;
                // The short text must fit inside the box and the long one must be wider than it,
                // so each case tests the edge rule in both directions.
                EXPECT_EQ(width > boxRight - boxLeft, text == longText) << width;
                switch (c.alignment) {
                case taLeftJustify:
                    EXPECT_NEAR(texts[0].left, boxLeft, 1);
                    break;
                case taRightJustify:
                    EXPECT_NEAR(texts[0].right, boxRight, 1);
                    break;
                case taCenter:
                    // Comparing left + right with boxLeft + boxRight checks the centres without
                    // halving; each side may be off by 1, so the sum may be off by 2.
                    EXPECT_NEAR(texts[0].left + texts[0].right, boxLeft + boxRight, 2);
                    break;
                }
            }
        }
    }
}

// The data-set side of the report engine: the owners' lists and the in-memory record set.
#include "report/BRDataSets.h"

#include <QDate>

#include <gtest/gtest.h>

namespace
{

TEST(BRDataSets, ListDataSetsWalksOwnerAndForms)
{
    EXPECT_EQ(ListDataSets(nullptr).Count(), 0);

    TBRMemoryDataSet a(u"QryA"_qs, {});
    TBRMemoryDataSet b(u"QryB"_qs, {});
    TBRMemoryDataSet c(u"QryC"_qs, {});
    TBRMemoryDataSet d(u"QryD"_qs, {});
    TBRDataSetOwner panel;
    panel.AddDataSet(&b);
    TBRDataSetOwner form;
    form.AddDataSet(&a);
    form.AddChild(&panel);
    form.AddDataSet(&c);
    TBRDataSetOwner otherForm;
    otherForm.AddDataSet(&d);
    otherForm.AddChild(&panel); // children of other forms are not searched

    const TBRDataSetList list = ListDataSets(&form, { &form, &otherForm });
    std::vector<QString> names;
    for (TBRDataSet *dataSet : list)
        names.push_back(dataSet->Name());
    // The owner's components in creation order, a child container's data sets in its place;
    // then each form's own (duplicates stay).
    EXPECT_EQ(names,
        (std::vector<QString> { u"QryA"_qs, u"QryB"_qs, u"QryC"_qs, u"QryA"_qs, u"QryC"_qs, u"QryD"_qs }));
    EXPECT_EQ(list.FindByName(u"qryd"_qs), &d);
    EXPECT_EQ(list.FindByName(u"QryE"_qs), nullptr);

    form.RemoveDataSet(&a);
    EXPECT_EQ(ListDataSets(&form).Count(), 2);
}

TEST(BRDataSets, MemoryDataSetNavigates)
{
    TBRMemoryDataSet data(
        u"Qry"_qs, { { u"Ad"_qs, TBRFieldKind::String }, { u"Gun"_qs, TBRFieldKind::Date } });
    EXPECT_TRUE(data.Eof());
    EXPECT_EQ(data.RecNo(), 0);
    data.AppendRecord({ u"bir"_qs, QDate(2026, 3, 4) });
    data.AppendRecord({ u"iki"_qs });
    data.First();
    EXPECT_FALSE(data.Eof());
    EXPECT_EQ(data.FieldText(data.FindField(u"AD"_qs)), u"bir"_qs);
    EXPECT_EQ(data.FieldText(1), u"04.03.2026"_qs);
    data.Next();
    EXPECT_EQ(data.RecNo(), 2);
    EXPECT_TRUE(data.FieldValue(1).isNull());
    data.Next();
    EXPECT_TRUE(data.Eof());
    EXPECT_EQ(data.RecNo(), 2);
    data.Prior();
    data.Prior();
    EXPECT_TRUE(data.Bof());
    EXPECT_EQ(data.RecNo(), 1);
    EXPECT_EQ(data.FindField(u"Yok"_qs), -1);
    EXPECT_EQ(data.FieldKind(7), TBRFieldKind::Other);
}

} // namespace

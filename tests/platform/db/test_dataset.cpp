// Data sets on both databases: the cursor, locate, calculated and read-only fields,
// display texts and table editing with its events.
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "tests/platform/db/TestDatabase.h"

#include <QSignalSpy>

using namespace platform::db;

// Parameterised fixture whose helpers all go through the base's conn(). Every test builds its own
// rows, so the expected record numbers and texts below come only from the inserts made in that
// test.
class DataSetTest : public testdb::BothDatabases
{
protected:
    // Inserts rows numbered 1..count, each with plate "PLK i" and a numbered driver text; a count
    // of 0 or less inserts nothing. For example, addVehicles(3) gives ARAC_NO 1, 2, 3 with plates
    // "PLK 1" to "PLK 3". Later checks, such as a cancelled edit showing "PLK 2" again, depend on
    // these exact texts.
    void addVehicles(int count)
    {
        for (int i = 1; i <= count; ++i)
            conn().execute(QStringLiteral("INSERT INTO ARABA (ARAC_NO, PLAKA_NO, SOFOR_ADI) VALUES (:N, :P, :S)"),
                           {i, QStringLiteral("PLK %1").arg(i), QStringLiteral("Şoför %1").arg(i)});
    }
    // The table name is joined into the SQL text rather than bound, so only fixed names from the
    // tests are passed. The server's COUNT(*) is returned as an int.
    int count(const QString &table)
    {
        return conn().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
    }
};

TEST_P(DataSetTest, CursorFollowsBofAndEofRules)
{
    addVehicles(3);
    Query q(conn());
    q.setSql(QStringLiteral("SELECT * FROM ARABA ORDER BY ARAC_NO"));
    int scrolls = 0;
    // Counts every AfterScroll. Opening lands on the first record and fires it once, which is why
    // 1 is expected before any move.
    q.events().afterScroll = [&](DataSet &) { ++scrolls; };
    q.open();
    EXPECT_EQ(scrolls, 1);
    // One step of the walk: an action plus the recNo, bof and eof expected afterwards. Since rows
    // are ordered by ARAC_NO and numbered 1..3, the record's ARAC_NO must equal recNo.
    struct Step
    {
        const char *name;
        std::function<void()> action;
        int recNo;
        bool bof;
        bool eof;
    };
    // The steps run in order, each starting where the previous one left off. Reaching record 3
    // with next does not set eof; only a further next does, while last sets eof at once.
    // moveBy(-5) from record 3 can move only two places, so it returns -2, the distance actually
    // moved. setRecNo clears both flags.
    const Step steps[] = {
        {"after open", [] {}, 1, true, false},
        {"next", [&] { q.next(); }, 2, false, false},
        {"next to last", [&] { q.next(); }, 3, false, false},
        {"next past the end", [&] { q.next(); }, 3, false, true},
        {"next at eof does nothing", [&] { q.next(); }, 3, false, true},
        {"prior", [&] { q.prior(); }, 2, false, false},
        {"first", [&] { q.first(); }, 1, true, false},
        {"prior at the start", [&] { q.prior(); }, 1, true, false},
        {"last", [&] { q.last(); }, 3, false, true},
        {"moveBy -5 stops at the first", [&] { EXPECT_EQ(q.moveBy(-5), -2); }, 1, true, false},
        {"setRecNo", [&] { q.setRecNo(2); }, 2, false, false},
    };
    // SCOPED_TRACE labels any failure with the step's name, since all steps share these checks.
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        s.action();
        EXPECT_EQ(q.recNo(), s.recNo);
        EXPECT_EQ(q.bof(), s.bof);
        EXPECT_EQ(q.eof(), s.eof);
        // Checks that the field buffer follows the cursor, not just the record number.
        EXPECT_EQ(q.fieldByName(QStringLiteral("ARAC_NO")).asInteger(), s.recNo);
    }
    // Walking as a report does: First, then Next until Eof.
    int seen = 0;
    // This loop stops after exactly 3 rows only because eof comes from stepping past the last
    // record, not from arriving on it.
    for (q.first(); !q.eof(); q.next())
        ++seen;
    EXPECT_EQ(seen, 3);

    // An empty result sets both bof and eof with recNo 0. Next and last then change nothing, and
    // fields read as null rather than throwing.
    Query empty(conn());
    empty.setSql(QStringLiteral("SELECT * FROM ARABA WHERE ARAC_NO < 0"));
    empty.open();
    EXPECT_TRUE(empty.bof());
    EXPECT_TRUE(empty.eof());
    EXPECT_EQ(empty.recNo(), 0);
    empty.next();
    empty.last();
    EXPECT_TRUE(empty.bof() && empty.eof());
    EXPECT_TRUE(empty.fieldByName(QStringLiteral("PLAKA_NO")).isNull());
}

TEST_P(DataSetTest, LocateFindsByValueAndStaysWhenAbsent)
{
    addVehicles(4);
    Query q(conn());
    q.setSql(QStringLiteral("SELECT * FROM ARABA ORDER BY ARAC_NO"));
    q.open();
    struct Case
    {
        const char *name;
        QString fields;
        QVariant values;
        DataSet::LocateOptions options;
        int recNo;  // 0: not found, record stays where it was
    };
    // Field names match regardless of case ("arac_no"). The text "2" matches an integer key. Text
    // values match case-sensitively unless CaseInsensitive is given. Several fields are joined
    // with ';', take a QVariantList in the same order, and must all match.
    const Case cases[] = {
        {"integer key", QStringLiteral("ARAC_NO"), 3, {}, 3},
        {"key given as text", QStringLiteral("arac_no"), QStringLiteral("2"), {}, 2},
        {"text, exact", QStringLiteral("PLAKA_NO"), QStringLiteral("PLK 4"), {}, 4},
        {"text, other case refused", QStringLiteral("PLAKA_NO"), QStringLiteral("plk 1"), {}, 0},
        {"text, case-insensitive", QStringLiteral("PLAKA_NO"), QStringLiteral("plk 1"), DataSet::CaseInsensitive, 1},
        {"partial key", QStringLiteral("SOFOR_ADI"), QStringLiteral("Şoför 3"), DataSet::PartialKey, 3},
        {"two fields", QStringLiteral("ARAC_NO;PLAKA_NO"), QVariantList{2, QStringLiteral("PLK 2")}, {}, 2},
        {"two fields, one differs", QStringLiteral("ARAC_NO;PLAKA_NO"), QVariantList{2, QStringLiteral("PLK 3")},
         {}, 0},
        {"absent", QStringLiteral("ARAC_NO"), 99, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts on record 2, reached as 1 then next, so a failed locate can be seen
        // leaving the cursor where it was.
        q.setRecNo(1);
        q.next();  // stand on record 2
        EXPECT_EQ(q.locate(c.fields, c.values, c.options), c.recNo != 0);
        // On a miss the cursor must still be on record 2, not moved to some other record.
        EXPECT_EQ(q.recNo(), c.recNo != 0 ? c.recNo : 2);
    }
    // An unknown field name throws, instead of counting as "not found" and returning false.
    EXPECT_THROW(q.locate(QStringLiteral("YOK"), 1), DbError);
}

TEST_P(DataSetTest, CalculatedFieldsAreFilledPerRecord)
{
    addVehicles(3);
    Query q(conn());
    q.setSql(QStringLiteral("SELECT ARAC_NO, PLAKA_NO FROM ARABA ORDER BY ARAC_NO"));
    // Added before open; a calculated field cannot be added while open, as checked below. The name
    // keeps the spelling given, "Iki_Kati", in fieldNames and is placed after the query's columns.
    // Lookups such as "IKI_KATI" ignore case.
    Field &twice = q.addCalculatedField(QStringLiteral("Iki_Kati"), FieldType::Integer);
    int calls = 0;
    // Runs once per fetched record during open, so 3 rows give 3 calls. In the CalcFields state,
    // calculated fields accept values while data fields such as PLAKA_NO throw.
    q.events().onCalcFields = [&](DataSet &ds) {
        ++calls;
        EXPECT_EQ(ds.state(), DataSet::State::CalcFields);
        ds.fieldByName(QStringLiteral("IKI_KATI")).setAsInteger(2 * ds.fieldByName(QStringLiteral("ARAC_NO")).asInteger());
        EXPECT_THROW(ds.fieldByName(QStringLiteral("PLAKA_NO")).setValue(QStringLiteral("x")), DbError);
    };
    q.open();
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(q.state(), DataSet::State::Browse);
    EXPECT_EQ(q.fieldNames().last(), QStringLiteral("Iki_Kati"));
    EXPECT_TRUE(twice.isCalculated());
    // The first record has ARAC_NO 1, so its value is 2. valueAt counts rows from 0, so row 2 is
    // the third record: ARAC_NO 3 gives 6, read without moving the cursor.
    EXPECT_EQ(twice.asInteger(), 2);
    EXPECT_EQ(q.valueAt(2, twice.index()).toInt(), 6);
    q.last();
    EXPECT_EQ(twice.asInteger(), 6);
    // Kept across reopening; no new calculated field while open.
    q.close();
    q.open();
    // Close and open keep the same Field object (the addresses compare equal), so references such
    // as twice stay usable across reopening.
    EXPECT_EQ(&q.fieldByName(QStringLiteral("IKI_KATI")), &twice);
    EXPECT_THROW(q.addCalculatedField(QStringLiteral("X"), FieldType::String), DbError);
}

TEST_P(DataSetTest, DisplayTextsFollowFormatsAndRegionalSettings)
{
    // The date is bound as a QDate parameter, so it is stored as a date value rather than a
    // formatted text.
    conn().execute(QStringLiteral("INSERT INTO KISI (KISI_NO, BIRIM_UCRETI, DOG_TARIHI) VALUES (1, 1234.5, :D)"),
                   {QDate(1970, 3, 9)});
    Query q(conn());
    q.setSql(QStringLiteral("SELECT KISI_NO, BIRIM_UCRETI, DOG_TARIHI, ADI FROM KISI"));
    q.open();
    Field &amount = q.fieldByName(QStringLiteral("BIRIM_UCRETI"));
    Field &born = q.fieldByName(QStringLiteral("DOG_TARIHI"));
    // With no display format, both texts use the regional decimal comma: 1234.5 becomes "1234,5".
    EXPECT_EQ(amount.asString(), QStringLiteral("1234,5"));
    EXPECT_EQ(amount.displayText(), QStringLiteral("1234,5"));
    // "#,##0.00" groups thousands with '.' and gives two decimals after ',', so 1234.5 becomes
    // "1.234,50". displayTextAt applies the same format to row 0.
    amount.setDisplayFormat(QStringLiteral("#,##0.00"));
    EXPECT_EQ(amount.displayText(), QStringLiteral("1.234,50"));
    EXPECT_EQ(q.displayTextAt(0, amount.index()), QStringLiteral("1.234,50"));
    // Dates default to the dd.mm.yyyy short form. "mmmm" in a display format gives the month's
    // name in the regional language.
    EXPECT_EQ(born.displayText(), QStringLiteral("09.03.1970"));
    born.setDisplayFormat(QStringLiteral("dd mmmm yyyy"));
    EXPECT_EQ(born.displayText(), QStringLiteral("09 Mart 1970"));
    // The OnGetText handler replaces the display text. ADI is column 3 of the select list and was
    // never inserted, so it is null and shows "-".
    q.fieldByName(QStringLiteral("ADI")).setOnGetText([](const Field &f) { return f.isNull() ? QStringLiteral("-") : f.asString(); });
    EXPECT_EQ(q.displayTextAt(0, 3), QStringLiteral("-"));
    // Settings survive reopening.
    q.close();
    q.open();
    // The display format is set on the Field, which is kept across reopening, so the format is
    // kept too.
    EXPECT_EQ(q.fieldByName(QStringLiteral("BIRIM_UCRETI")).displayText(), QStringLiteral("1.234,50"));
}

TEST_P(DataSetTest, TableEditingWritesThroughTheKey)
{
    addVehicles(2);
    Table t(conn());
    t.setTableName(QStringLiteral("ARABA"));
    t.open();
    // The key comes from the table's primary key; it lets post and remove find the row they write
    // to.
    EXPECT_EQ(t.keyFields(), QStringList{QStringLiteral("ARAC_NO")});
    EXPECT_TRUE(t.canModify());

    // append enters Insert. post writes the new row, returns to Browse and adds it to the buffer,
    // so recordCount goes from 2 to 3.
    ASSERT_TRUE(t.append());
    EXPECT_EQ(t.state(), DataSet::State::Insert);
    t.fieldByName(QStringLiteral("ARAC_NO")).setAsInteger(3);
    t.fieldByName(QStringLiteral("PLAKA_NO")).setAsString(QStringLiteral("35 İZM 35"));
    ASSERT_TRUE(t.post());
    EXPECT_EQ(t.state(), DataSet::State::Browse);
    EXPECT_EQ(t.recordCount(), 3);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT PLAKA_NO FROM ARABA WHERE ARAC_NO = 3")).toString(),
              QStringLiteral("35 İZM 35"));

    // Only the column that was set changes: after editing SOFOR_ADI, the row's PLAKA_NO still
    // reads "PLK 1".
    ASSERT_TRUE(t.locate(QStringLiteral("ARAC_NO"), 1));
    ASSERT_TRUE(t.edit());
    t.fieldByName(QStringLiteral("SOFOR_ADI")).setAsString(QStringLiteral("Ayşe"));
    ASSERT_TRUE(t.post());
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT SOFOR_ADI FROM ARABA WHERE ARAC_NO = 1")).toString(),
              QStringLiteral("Ayşe"));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT PLAKA_NO FROM ARABA WHERE ARAC_NO = 1")).toString(),
              QStringLiteral("PLK 1"));

    // Removing record ARAC_NO 2 takes it out of both the buffer and the table. The cursor moves to
    // the following record, ARAC_NO 3, leaving 1 and 3.
    ASSERT_TRUE(t.locate(QStringLiteral("ARAC_NO"), 2));
    ASSERT_TRUE(t.remove());
    EXPECT_EQ(t.recordCount(), 2);
    EXPECT_EQ(count(QStringLiteral("ARABA")), 2);
    EXPECT_EQ(t.fieldByName(QStringLiteral("ARAC_NO")).asInteger(), 3);  // the next record

    // Editing a key moves the row that had the old key.
    t.first();
    // The write finds the row by its key as it was before the edit (1). Setting ARAC_NO to 10
    // therefore renumbers that same row, which is why SOFOR_ADI "Ayşe" from the earlier edit is
    // found under 10.
    t.edit();
    t.fieldByName(QStringLiteral("ARAC_NO")).setAsInteger(10);
    t.post();
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM ARABA WHERE ARAC_NO = 10 AND SOFOR_ADI = 'Ayşe'"))
                  .toInt(),
              1);
}

TEST_P(DataSetTest, InsertGoesBeforeTheCurrentRecordAndCancelTakesItBack)
{
    addVehicles(3);
    Table t(conn());
    t.setTableName(QStringLiteral("ARABA"));
    t.open();
    // Inserting on record 2 puts an empty row at position 2 and pushes the old record 2 to 3.
    // recordCount is 4 although nothing is written yet. cancel removes the row and returns the
    // cursor to the old record 2, and the table still holds 3 rows.
    t.setRecNo(2);
    ASSERT_TRUE(t.insert());
    EXPECT_EQ(t.recNo(), 2);
    EXPECT_EQ(t.recordCount(), 4);
    EXPECT_TRUE(t.fieldByName(QStringLiteral("ARAC_NO")).isNull());
    t.cancel();
    EXPECT_EQ(t.recordCount(), 3);
    EXPECT_EQ(t.recNo(), 2);
    EXPECT_EQ(t.fieldByName(QStringLiteral("ARAC_NO")).asInteger(), 2);
    EXPECT_EQ(count(QStringLiteral("ARABA")), 3);

    // Cancelling an edit restores the record's values.
    t.edit();
    // Changing a value in Edit sets isModified. cancel restores the buffered values, so the plate
    // reads "PLK 2" again.
    t.fieldByName(QStringLiteral("PLAKA_NO")).setAsString(QStringLiteral("DEĞİŞTİ"));
    EXPECT_TRUE(t.isModified());
    t.cancel();
    EXPECT_EQ(t.fieldByName(QStringLiteral("PLAKA_NO")).asString(), QStringLiteral("PLK 2"));
}

// Every row keeps its own values, the calculated ones too, while rows are put in and taken
// out before, between and after others; an empty result takes new rows as well.
TEST_P(DataSetTest, RowsKeepTheirValuesThroughInsertsAndDeletes)
{
    addVehicles(3);
    Table t(conn());
    t.setTableName(QStringLiteral("ARABA"));
    // A string calculated field of size 20. The handler sets it to "#" plus ARAC_NO, so a label
    // that ends up on the wrong row reveals that calculated values did not move with their
    // records.
    Field &label = t.addCalculatedField(QStringLiteral("Etiket"), FieldType::String, 20);
    t.events().onCalcFields = [](DataSet &ds) {
        ds.fieldByName(QStringLiteral("ETIKET"))
            .setAsString(QStringLiteral("#") + ds.fieldByName(QStringLiteral("ARAC_NO")).asString());
    };
    // Builds "no/plate/label" for every buffered row through valueAt, so every row is checked
    // without moving the cursor.
    const auto rows = [&] {
        QStringList out;
        const int no = t.fieldByName(QStringLiteral("ARAC_NO")).index();
        const int plate = t.fieldByName(QStringLiteral("PLAKA_NO")).index();
        for (int r = 0; r < t.recordCount(); ++r)
            out << t.valueAt(r, no).toString() + u'/' + t.valueAt(r, plate).toString() + u'/'
                       + t.valueAt(r, label.index()).toString();
        return out.join(u' ');
    };
    // Stands on recNo, then either inserts before that record or appends at the end, fills key and
    // plate, and posts.
    const auto put = [&](int recNo, int no, bool atEnd) {
        t.setRecNo(recNo);
        ASSERT_TRUE(atEnd ? t.append() : t.insert());
        t.fieldByName(QStringLiteral("ARAC_NO")).setAsInteger(no);
        t.fieldByName(QStringLiteral("PLAKA_NO")).setAsString(QStringLiteral("YENİ %1").arg(no));
        ASSERT_TRUE(t.post());
    };
    t.open();
    EXPECT_EQ(rows(), QStringLiteral("1/PLK 1/#1 2/PLK 2/#2 3/PLK 3/#3"));
    // Trace: 1,2,3. Inserting before record 1 gives 10,1,2,3. Inserting before record 3 (ARAC_NO
    // 2) gives 10,1,11,2,3. Appending from record 1 still goes to the end, giving 10,1,11,2,3,12.
    put(1, 10, false);
    put(3, 11, false);
    put(1, 12, true);
    EXPECT_EQ(rows(), QStringLiteral("10/YENİ 10/#10 1/PLK 1/#1 11/YENİ 11/#11 2/PLK 2/#2 3/PLK 3/#3 "
                                     "12/YENİ 12/#12"));
    // Removing record 6 (12), then 3 (11), then 1 (10) gives back 1,2,3, each with its own plate
    // and label.
    for (const int recNo : {6, 3, 1}) {
        t.setRecNo(recNo);
        ASSERT_TRUE(t.remove());
    }
    EXPECT_EQ(rows(), QStringLiteral("1/PLK 1/#1 2/PLK 2/#2 3/PLK 3/#3"));

    // The rows are deleted straight through the connection, so the table only sees it on refresh.
    // put's setRecNo(1) then runs on an empty set, and the append still gives one row.
    conn().execute(QStringLiteral("DELETE FROM ARABA"));
    t.refresh();
    EXPECT_EQ(t.recordCount(), 0);
    put(1, 7, true);
    EXPECT_EQ(rows(), QStringLiteral("7/YENİ 7/#7"));
}

TEST_P(DataSetTest, FailedPostKeepsTheRecordInEditAndWritesNothing)
{
    addVehicles(1);
    Table t(conn());
    t.setTableName(QStringLiteral("ARABA"));
    t.open();
    // The first post has no key and throws. The second uses key 1, which is already taken, and
    // throws. After these refusals the record stays in Insert with its typed values, so it can be
    // corrected and posted again. The final row count of 2 shows that no refused post wrote
    // anything.
    t.append();
    t.fieldByName(QStringLiteral("PLAKA_NO")).setAsString(QStringLiteral("ANAHTARSIZ"));
    EXPECT_THROW(t.post(), DbError);  // no key: refused on both databases
    t.fieldByName(QStringLiteral("ARAC_NO")).setAsInteger(1);  // taken
    t.fieldByName(QStringLiteral("PLAKA_NO")).setAsString(QStringLiteral("YENİ"));
    EXPECT_THROW(t.post(), DbError);
    EXPECT_EQ(t.state(), DataSet::State::Insert);
    EXPECT_EQ(t.fieldByName(QStringLiteral("PLAKA_NO")).asString(), QStringLiteral("YENİ"));
    t.fieldByName(QStringLiteral("PLAKA_NO")).setAsString(QString(13, u'X'));  // too long now
    t.fieldByName(QStringLiteral("ARAC_NO")).setAsInteger(2);
    EXPECT_THROW(t.post(), DbError);
    t.fieldByName(QStringLiteral("PLAKA_NO")).setAsString(QStringLiteral("YENİ"));
    EXPECT_TRUE(t.post());
    EXPECT_EQ(count(QStringLiteral("ARABA")), 2);
}

TEST_P(DataSetTest, HandlersRunInOrderAndBeforeHandlersCanRefuse)
{
    addVehicles(2);
    Table t(conn());
    t.setTableName(QStringLiteral("ARABA"));
    QStringList log;
    // Makes a handler that logs the given name. The log is captured by reference and the literal's
    // pointer by value.
    auto note = [&](const char *name) { return [&log, name](DataSet &) { log.append(QString::fromLatin1(name)); }; };
    DataSetEvents &e = t.events();
    e.beforeOpen = note("BeforeOpen");
    e.afterOpen = note("AfterOpen");
    // Moving the cursor inside BeforeInsert fires its own scroll events before the new record
    // exists. OnNewRecord fills key 3 so the later post is accepted.
    e.beforeInsert = [&](DataSet &ds) {
        log.append(QStringLiteral("BeforeInsert"));
        ds.last();
    };
    e.onNewRecord = [&](DataSet &ds) {
        log.append(QStringLiteral("OnNewRecord"));
        ds.fieldByName(QStringLiteral("ARAC_NO")).setAsInteger(3);
    };
    e.afterInsert = note("AfterInsert");
    e.beforePost = note("BeforePost");
    e.afterPost = note("AfterPost");
    e.beforeScroll = note("BeforeScroll");
    e.afterScroll = note("AfterScroll");
    t.open();
    t.insert();
    t.post();
    // Open logs no BeforeScroll, only AfterScroll. The pair of scroll events comes from last()
    // inside BeforeInsert, and OnNewRecord runs between them and AfterInsert.
    EXPECT_EQ(log, (QStringList{QStringLiteral("BeforeOpen"), QStringLiteral("AfterOpen"),
                                QStringLiteral("AfterScroll"), QStringLiteral("BeforeInsert"),
                                QStringLiteral("BeforeScroll"), QStringLiteral("AfterScroll"),
                                QStringLiteral("OnNewRecord"), QStringLiteral("AfterInsert"),
                                QStringLiteral("BeforePost"), QStringLiteral("AfterPost")}));
    // BeforeInsert moved to the last record, so the new one went before it.
    EXPECT_EQ(t.recNo(), 2);

    // A refused delete and a refused post change nothing.
    e.beforeDelete = [](DataSet &ds) {
        // abortOperation refuses the delete of ARAC_NO 1, so remove returns false instead of
        // throwing.
        if (ds.fieldByName(QStringLiteral("ARAC_NO")).asInteger() == 1)
            abortOperation();
    };
    // A post with a null plate is refused: post returns false and the record stays in Edit. cancel
    // then leaves the stored plate as "PLK 1".
    e.beforePost = [](DataSet &ds) {
        if (ds.fieldByName(QStringLiteral("PLAKA_NO")).isNull())
            abortOperation();
    };
    t.first();
    EXPECT_FALSE(t.remove());
    // 3 rows: the two added at the start plus the one inserted with key 3.
    EXPECT_EQ(count(QStringLiteral("ARABA")), 3);
    t.edit();
    t.fieldByName(QStringLiteral("PLAKA_NO")).clear();
    EXPECT_FALSE(t.post());
    EXPECT_EQ(t.state(), DataSet::State::Edit);
    t.cancel();
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT PLAKA_NO FROM ARABA WHERE ARAC_NO = 1")).toString(),
              QStringLiteral("PLK 1"));
}

TEST_P(DataSetTest, ReadOnlyFieldsAndReadOnlyQueriesRefuseWrites)
{
    addVehicles(1);
    Table t(conn());
    t.setTableName(QStringLiteral("ARABA"));
    t.open();
    // Every field is made read-only, so setting a value throws even in Edit. Clearing the flag on
    // PLAKA_NO alone lets that field be written and posted.
    for (int i = 0; i < t.fieldCount(); ++i)
        t.field(i)->setReadOnly(true);
    t.edit();
    EXPECT_THROW(t.fieldByName(QStringLiteral("PLAKA_NO")).setAsString(QStringLiteral("x")), DbError);
    t.fieldByName(QStringLiteral("PLAKA_NO")).setReadOnly(false);
    t.fieldByName(QStringLiteral("PLAKA_NO")).setAsString(QStringLiteral("x"));
    t.post();
    // After post the data set is back in Browse, where setting a value throws although the field
    // is no longer read-only.
    EXPECT_THROW(t.fieldByName(QStringLiteral("PLAKA_NO")).setAsString(QStringLiteral("y")), DbError);  // browsing

    Query q(conn());
    q.setSql(QStringLiteral("SELECT * FROM ARABA"));
    q.open();
    // A Query with no update table cannot be modified: edit and remove throw. Once setUpdateTable
    // has named the table and its key, a reopen allows edit and post to write through. ARABA has a
    // single row here, so the check needs no WHERE.
    EXPECT_FALSE(q.canModify());
    EXPECT_THROW(q.edit(), DbError);
    EXPECT_THROW(q.remove(), DbError);
    q.setUpdateTable(QStringLiteral("ARABA"), {QStringLiteral("ARAC_NO")});
    q.open();
    ASSERT_TRUE(q.edit());
    q.fieldByName(QStringLiteral("SOFOR_ADI")).setAsString(QStringLiteral("Query"));
    q.post();
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT SOFOR_ADI FROM ARABA")).toString(), QStringLiteral("Query"));
    // A table name with extra SQL text after it is refused by both setUpdateTable and
    // setTableName.
    EXPECT_THROW(q.setUpdateTable(QStringLiteral("ARABA;"), {}), DbError);
    EXPECT_THROW(t.setTableName(QStringLiteral("ARABA WHERE 1=1")), DbError);
}

TEST_P(DataSetTest, TypedInputIsConvertedOrRefusedClearly)
{
    Table t(conn());
    t.setTableName(QStringLiteral("KISI"));
    t.open();
    t.append();
    // Texts are converted by field type: " 5 " is trimmed to 5, "12,5" takes the decimal comma as
    // 12.5, and dates are read as dd.mm.yyyy. A non-number or an impossible date such as 31.02
    // throws and leaves the earlier value.
    t.fieldByName(QStringLiteral("KISI_NO")).setAsString(QStringLiteral(" 5 "));
    t.fieldByName(QStringLiteral("BIRIM_UCRETI")).setAsString(QStringLiteral("12,5"));
    t.fieldByName(QStringLiteral("DOG_TARIHI")).setAsString(QStringLiteral("09.03.1970"));
    EXPECT_THROW(t.fieldByName(QStringLiteral("KISI_NO")).setAsString(QStringLiteral("beş")), DbError);
    EXPECT_THROW(t.fieldByName(QStringLiteral("DOG_TARIHI")).setAsString(QStringLiteral("31.02.1970")), DbError);
    EXPECT_EQ(t.fieldByName(QStringLiteral("KISI_NO")).asInteger(), 5);  // the bad text changed nothing
    t.post();
    EXPECT_DOUBLE_EQ(conn().scalar(QStringLiteral("SELECT BIRIM_UCRETI FROM KISI")).toDouble(), 12.5);
    Query q(conn());
    q.setSql(QStringLiteral("SELECT DOG_TARIHI FROM KISI WHERE DOG_TARIHI = :D"));
    // A date parameter set with setAsDate matches the date stored from the text above, giving one
    // row.
    q.parameters()[0].setAsDate(QDate(1970, 3, 9));
    q.open();
    EXPECT_EQ(q.recordCount(), 1);
}

TEST_P(DataSetTest, RefreshKeepsTheRecordByKeyAndControlsCanBeSilenced)
{
    addVehicles(3);
    Table t(conn());
    t.setTableName(QStringLiteral("ARABA"));
    t.open();
    // The cursor stands on ARAC_NO 3 while row 1 is deleted elsewhere. refresh finds the current
    // record again by its key, so ARAC_NO 3 stays current although it is now record 2 of 2.
    t.setRecNo(3);
    conn().execute(QStringLiteral("DELETE FROM ARABA WHERE ARAC_NO = 1"));
    t.refresh();
    EXPECT_EQ(t.recordCount(), 2);
    EXPECT_EQ(t.fieldByName(QStringLiteral("ARAC_NO")).asInteger(), 3);

    // While controls are disabled, moves and refresh emit neither layoutReset nor currentChanged.
    // enableControls then emits one of each, however many changes happened in between.
    QSignalSpy resets(&t, &DataSet::layoutReset);
    QSignalSpy moves(&t, &DataSet::currentChanged);
    t.disableControls();
    t.first();
    t.next();
    t.refresh();
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(moves.count(), 0);
    t.enableControls();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(moves.count(), 1);
}

KORVADEN_BOTH_DATABASES(DataSetTest);

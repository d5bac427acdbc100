// Which of the six edit commands the focused control allows, as a table: one
// row per kind of focused control and state, one column per command.
#include "app/EditActions.h"

#include <QTest>

// Lets QTest keep the struct in a data column and QFETCH take it out again. The macro specializes
// a Qt template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(TEditBoxState)
Q_DECLARE_METATYPE(TEditAvailability)

namespace {

// Five bools in a row are easy to swap without the compiler noticing, so keep to the order given
// here. isEditBox is fixed to true; the row for other controls therefore fills in the struct
// itself.
TEditBoxState Box(bool readOnly, bool hasSelection, bool empty, bool canUndo, bool clipboardHasText)
{
    return {.isEditBox = true, .readOnly = readOnly, .hasSelection = hasSelection, .empty = empty,
            .canUndo = canUndo, .clipboardHasText = clipboardHasText};
}

TEditAvailability Available(bool cut, bool copy, bool paste, bool selectAll, bool undo, bool del)
{
    return {.cut = cut, .copy = copy, .paste = paste, .selectAll = selectAll, .undo = undo, .del = del};
}

}  // namespace

namespace QTest {

// QCOMPARE finds this specialization in namespace QTest and uses it to print both values when a
// row fails. QTest frees the returned text with delete[], so it must come from qstrdup and not
// point into a temporary. Each flag prints as 1 or 0.
template <>
char* toString(const TEditAvailability& a)
{
    return qstrdup(QStringLiteral("cut %1 copy %2 paste %3 selectAll %4 undo %5 delete %6")
                       .arg(a.cut).arg(a.copy).arg(a.paste).arg(a.selectAll).arg(a.undo).arg(a.del)
                       .toLatin1().constData());
}

}  // namespace QTest

class TestEditActions : public QObject {
    Q_OBJECT

private slots:
    void availability_data();
    void availability();
};

void TestEditActions::availability_data()
{
    QTest::addColumn<TEditBoxState>("box");
    QTest::addColumn<TEditAvailability>("expected");

    // Box(readOnly, hasSelection, empty, canUndo, clipboardHasText);
    // Available(cut, copy, paste, selectAll, undo, delete).
    QTest::newRow("a button or radio button: nothing, whatever it holds")
        << TEditBoxState{.isEditBox = false, .readOnly = false, .hasSelection = true, .empty = false,
                         .canUndo = true, .clipboardHasText = true}
        << Available(false, false, false, false, false, false);
    // An empty box has nothing to select, so even Select All is off.
    QTest::newRow("empty box, empty clipboard")
        << Box(false, false, true, false, false) << Available(false, false, false, false, false, false);
    // Paste depends on a writable box and clipboard text, not on the box's content.
    QTest::newRow("empty box, text on the clipboard")
        << Box(false, false, true, false, true) << Available(false, false, true, false, false, false);
    QTest::newRow("text without selection")
        << Box(false, false, false, false, false) << Available(false, false, false, true, false, false);
    // A selection turns on cut, copy and delete together.
    QTest::newRow("text with selection")
        << Box(false, true, false, false, false) << Available(true, true, false, true, false, true);
    QTest::newRow("an edit to undo")
        << Box(false, false, false, true, false) << Available(false, false, false, true, true, false);
    QTest::newRow("everything holds")
        << Box(false, true, false, true, true) << Available(true, true, true, true, true, true);
    // Same state as the row above except for readOnly, which alone takes away cut, paste, undo and
    // delete.
    QTest::newRow("read-only: only copy and select all, however much holds")
        << Box(true, true, false, true, true) << Available(false, true, false, true, false, false);
    QTest::newRow("read-only, no selection")
        << Box(true, false, false, false, true) << Available(false, false, false, true, false, false);
    QTest::newRow("read-only and empty")
        << Box(true, false, true, false, true) << Available(false, false, false, false, false, false);
}

void TestEditActions::availability()
{
    QFETCH(TEditBoxState, box);
    QFETCH(TEditAvailability, expected);
    // Compares all six commands at once, so one wrong flag fails the row.
    QCOMPARE(EditAvailability(box), expected);
}

// No application object is created, which is enough because the test passes plain structs and
// touches no widget or real clipboard.
QTEST_APPLESS_MAIN(TestEditActions)

#include "tst_editactions.moc"

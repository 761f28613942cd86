#include "platform/MemoryReuse.h"

#include <QByteArray>
#include <QTest>

#include <sys/resource.h>

namespace {

// Pages this thread has touched for the first time so far.
long freshPages()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// The fresh pages taken by filling a block of `size` bytes.
long freshPagesToFill(qsizetype size)
{
    const long before = freshPages();
    const QByteArray block(size, 'x');
    const long taken = freshPages() - before;
    // Read back, so the block is neither left out nor left unfilled.
    return block.back() == 'x' ? taken : -1;
}

} // namespace

class TestMemoryReuse : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("The address sanitizer's allocator holds freed blocks back on purpose.");
#endif
        MemoryReuse::keepFreedBlocks();
    }

    void aFreedLargeBlockIsReusedWithoutFreshPages_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::newRow("answer of a list, 1 MB") << qsizetype(1) * 1024 * 1024;
        QTest::newRow("records of a large list, 8 MB") << qsizetype(8) * 1024 * 1024;
        QTest::newRow("near the largest kept, 30 MB") << qsizetype(30) * 1024 * 1024;
    }

    void aFreedLargeBlockIsReusedWithoutFreshPages()
    {
        QFETCH(qsizetype, size);
        const long pages = size / 4096;
        // The first block of a size may need pages of its own; once freed,
        // the next of that size lands on them.
        QVERIFY(freshPagesToFill(size) >= 0);
        const long again = freshPagesToFill(size);
        QVERIFY2(again >= 0 && again < pages / 16, qPrintable(QStringLiteral("%1 fresh pages for a block of %2").arg(again).arg(pages)));
        const long third = freshPagesToFill(size);
        QVERIFY(third >= 0 && third < pages / 16);
    }
};

QTEST_GUILESS_MAIN(TestMemoryReuse)
#include "tst_memoryreuse.moc"

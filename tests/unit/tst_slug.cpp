// The slug rule of the content forms: making a slug from a title and telling
// whether a slug may be saved, with letters, digits and case from Unicode.
#include "models/Slug.h"

#include <QtTest>

// Making and checking are tested apart because they do not agree on everything: fromTitle keeps
// letters without case, which isValid then refuses.
class SlugTest : public QObject
{
    Q_OBJECT

private slots:
    void fromTitle_data();
    void fromTitle();
    void isValid_data();
    void isValid();
    void generatedSlugsOfCaselessScriptsAreRejected();
};

void SlugTest::fromTitle_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("slug");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("two words") << "Hello World" << "hello-world";
    // Each space gives its own hyphen; runs are not merged and, as the next row shows, the ends
    // are not trimmed.
    QTest::newRow("two spaces give two hyphens") << "Hello  World" << "hello--world";
    QTest::newRow("edge spaces give edge hyphens") << " Hello " << "-hello-";
    QTest::newRow("punctuation dropped, digits kept") << "What's new? (2024)!" << "whats-new-2024";
    // Dropped characters leave no hyphen behind, so the words on either side run together.
    QTest::newRow("underscore and other dashes dropped") << "snake_case\u2014em\u2013en" << "snakecaseemen";
    // Just the plain space becomes a hyphen. The no-break space is dropped like the tab and the
    // line break.
    QTest::newRow("tabs and line breaks dropped") << "tab\there\nline\u00a0nbsp" << "tabherelinenbsp";
    QTest::newRow("hyphens kept as typed") << "-a--b-" << "-a--b-";
    QTest::newRow("composed accents") << "Cr\u00e8me Br\u00fbl\u00e9e" << "cr\u00e8me-br\u00fbl\u00e9e";
    // The text is not normalized: e followed by U+0300 stays two code points, so this slug differs
    // from one made with the composed letter.
    QTest::newRow("decomposed accents keep their marks") << "Cre\u0300me" << "cre\u0300me";
    // Lowercasing a whole word by context would end it in the final form U+03C2; the expected
    // U+03C3 is the mapping of the letter by itself.
    QTest::newRow("capital sigma is never final") << "\u039f\u0394\u039f\u03a3" << "\u03bf\u03b4\u03bf\u03c3";
    // One code point becomes two here, so a slug can be longer than its title.
    QTest::newRow("dotted capital I: i and a combining dot") << "\u0130stanbul" << "i\u0307stanbul";
    QTest::newRow("sharp s stays") << "Stra\u00dfe" << "stra\u00dfe";
    QTest::newRow("Cyrillic and digits") << "\u041c\u043e\u0441\u043a\u0432\u0430 2025" << "\u043c\u043e\u0441\u043a\u0432\u0430-2025";
    QTest::newRow("Chinese letters kept") << "\u4e2d\u6587 \u6807\u9898" << "\u4e2d\u6587-\u6807\u9898";
    QTest::newRow("other numerals kept") << "\u00bd price \u0663" << "\u00bd-price-\u0663";
    // The emoji takes two UTF-16 units and must go as one character. Both spaces around it remain,
    // hence the two hyphens.
    QTest::newRow("emoji dropped") << "Cake \U0001F382 day" << "cake--day";
    QTest::newRow("flag dropped whole") << "Go \U0001F1EB\U0001F1F7!" << "go-";
}

void SlugTest::fromTitle()
{
    QFETCH(QString, title);
    QFETCH(QString, slug);
    QCOMPARE(Slug::fromTitle(title), slug);
}

void SlugTest::isValid_data()
{
    QTest::addColumn<QString>("slug");
    QTest::addColumn<bool>("valid");
    // An empty slug passes, so a caller that needs one has to check for that separately.
    QTest::newRow("empty") << "" << true;
    QTest::newRow("lowercase, digits, hyphens") << "hello-world-2" << true;
    QTest::newRow("only hyphens") << "--" << true;
    QTest::newRow("uppercase letter") << "Hello" << false;
    QTest::newRow("space") << "hello world" << false;
    QTest::newRow("underscore") << "hello_world" << false;
    QTest::newRow("em dash") << "a\u2014b" << false;
    QTest::newRow("composed accents") << "cr\u00e8me-br\u00fbl\u00e9e" << true;
    QTest::newRow("decomposed accents") << "cre\u0300me" << true;
    QTest::newRow("i with combining dot") << "i\u0307stanbul" << true;
    QTest::newRow("Greek small letters") << "\u03c3\u03bf\u03c6\u03af\u03b1" << true;
    QTest::newRow("Greek capital letter") << "\u03a3" << false;
    QTest::newRow("Cyrillic small letters") << "\u043c\u043e\u0441\u043a\u0432\u0430" << true;
    QTest::newRow("sharp s") << "stra\u00dfe" << true;
    // A titlecase letter is neither uppercase nor lowercase, so refusing uppercase alone would let
    // it through.
    QTest::newRow("titlecase digraph") << "\u01c5" << false;
    QTest::newRow("Arabic-Indic digit and vulgar fraction") << "\u0663\u00bd" << true;
    QTest::newRow("Chinese letters") << "\u4e2d\u6587" << false;
    // A mark is accepted after a letter, as in the decomposed row above, but not after a hyphen.
    QTest::newRow("hyphen with a combining mark") << "a-\u0301" << false;
    QTest::newRow("dot") << "a.b" << false;
    QTest::newRow("emoji") << "cake-\U0001F382" << false;
}

void SlugTest::isValid()
{
    QFETCH(QString, slug);
    QFETCH(bool, valid);
    QCOMPARE(Slug::isValid(slug), valid);
}

void SlugTest::generatedSlugsOfCaselessScriptsAreRejected()
{
    // Made from the title, yet not saveable until edited: letters without case are not lowercase.
    const QString slug = Slug::fromTitle(QStringLiteral("\u4e2d\u6587"));
    // The empty slug is valid, so the refusal below means something just because the letters were
    // kept.
    QVERIFY(!slug.isEmpty());
    QVERIFY(!Slug::isValid(slug));
    QCOMPARE(Slug::invalidMessage(), QStringLiteral("Slug can only contain lowercase letters, numbers, and hyphens"));
}

QTEST_APPLESS_MAIN(SlugTest)
#include "tst_slug.moc"

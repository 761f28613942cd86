/*
 * Supplies Markdown posts as fixed texts and stretches them into one long document. The long text
 * repeats the whole set in numbered rounds and works the round number into reference labels and
 * line beginnings, so that no round is a plain copy of another.
 */
#include "MarkdownSamples.h"

#include <QRegularExpression>

namespace MarkdownSamples {

QList<Sample> realisticPosts()
{
    // The posts spell the same constructs in different ways: * and _ for emphasis, # and
    // underlines for headings, two trailing spaces and a backslash for line breaks. An editor that
    // settled on one spelling would not give them back unchanged. A new reference label here also
    // belongs in the label list of longPost(), or its definition repeats in every round.
    return {
        {"our post", QStringLiteral(
             "Last week we finally opened the new workshop.\nIt took *months*, but it was worth it.\n\n"
             "![The new bench](/media/bench.jpg \"Our bench\")\n\n"
             "## What changed\n\n- More light\n- A <abbr title=\"Computer numerical control\">CNC</abbr> mill\n"
             "- Coffee, of course \\*\n\n"
             "Read the <https://example.com/story> or mail <team@example.com>.  \nThanks!\n")},
        {"changelog", QStringLiteral(
             "Changelog\n=========\n\nAll notable changes are listed here.\n\n"
             "Version 2.1.0\n-------------\n\n"
             "+ Added an _export_ button to the **orders** list\n"
             "+ Faster search:\n    + titles are matched first\n    + tags are matched too\n"
             "+ Fixed `Ctrl+S` in pop-out windows\n\n"
             "Version 2.0.3\n-------------\n\n"
             "* Security fixes\\\n  (thanks to our users)\n* Dates show in the *user's* time zone\n\n"
             "3. Third step kept its number\n4. And the fourth\n")},
        {"reference links", QStringLiteral(
             "We moved our docs to a [new home][docs] and our code to [GitHub].\n"
             "The ![logo][logo] got a refresh, see [the announcement][1].\n\n"
             "Questions? Ask on the [forum][Forum] or read the [FAQ].\n\n"
             "[docs]: https://docs.example.com \"Documentation\"\n"
             "[GitHub]: https://github.example.com/larkspur\n"
             "[logo]: /media/logo.png\n"
             "[1]: https://blog.example.com/2024/refresh\n"
             "[forum]: <https://forum.example.com/c/help>\n"
             "[FAQ]: /faq\n")},
        {"recipe", QStringLiteral(
             "# Lemon tart\n\n*Serves 8* · _Takes 2 hours_\n\n"
             "## Ingredients\n\n"
             "| Ingredient | Amount |\n|:-----------|-------:|\n| Flour | 250 g |\n| Butter | 125 g |\n"
             "| Lemons | 4 |\n\n"
             "## Steps\n\n1. Rub the butter into the flour.\n2. Chill the dough for **30 minutes**.\n"
             "3. Bake blind at 180 °C:\n   - 15 minutes with beans\n   - 5 minutes without\n\n"
             "> Tip: zest the lemons *before* you juice them.\n\n"
             "- [x] Buy lemons\n- [ ] Borrow a tart tin\n")},
        {"release notes", QStringLiteral(
             "<!-- release: 2.4 -->\n\n# Version 2.4\n\nFixes:\n\n1. Saving no longer\n   drops images.\n"
             "2. `Ctrl`+`S` works in\n   every form.\n\n> **Note:** update the app\n> before Friday.\n\n"
             "| Platform | Status |\n| --- | --- |\n| Linux | ✓ |\n\n"
             "~~Old installer~~ is gone; use the [new one][installer].\n\n"
             "```sh\ncurl -sSf https://example.com/install | sh\n```\n\n"
             "[installer]: https://example.com/download\n\n"
             "[![Build](/badge.svg)](https://ci.example.com)\n")},
    };
}

QString longPost(qsizetype bytes)
{
    QString text;
    // Length is counted in QString characters and checked only between rounds, so the result
    // reaches `bytes` and may pass it by up to one round. Zero or less gives an empty text.
    for (int round = 1; text.size() < bytes; ++round) {
        for (const Sample &sample : realisticPosts()) {
            QString markdown = sample.markdown;
            // Reference labels are unique per round, so every definition is used.
            for (const char *label : {"docs", "GitHub", "logo", "1", "forum", "Forum", "FAQ", "installer"}) {
                const QString name = QString::fromLatin1(label);
                // In round 2, [docs] becomes [docs 2] both where it is used and where it is
                // defined, so the pair still matches. The replacement is case-sensitive, which is
                // why forum and Forum are both listed.
                markdown.replace(QStringLiteral("[%1]").arg(name), QStringLiteral("[%1 %2]").arg(name).arg(round));
            }
            // So are its words: a real post does not repeat its paragraphs, and
            // the editor must not look faster on a text made of copies.
            static const QRegularExpression lineStart(QStringLiteral("^(?=\\p{L})"),
                                                      QRegularExpression::MultilineOption);
            // The pattern matches an empty spot before a letter, so nothing is overwritten: in
            // round 3 "Thanks!" becomes "R3 Thanks!". Lines that begin with a list marker, bracket
            // or space stay as they are.
            markdown.replace(lineStart, QStringLiteral("R%1 ").arg(round));
            // Each sample ends in a newline, so this one makes a blank line that keeps the next
            // post's first paragraph apart.
            text += markdown + QLatin1Char('\n');
        }
    }
    return text;
}

} // namespace MarkdownSamples

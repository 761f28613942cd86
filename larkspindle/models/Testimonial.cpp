#include "models/Testimonial.h"

#include "models/DateFormatting.h"
#include "models/Graphemes.h"

#include <QCoreApplication>
#include <QStringList>

QString Testimonial::displayName() const
{
    QStringList parts;
    for (const auto *part : {&firstName, &lastName}) {
        // The first test is for presence, the second for content; a last name alone comes out
        // without a leading space.
        if (*part && !(*part)->isEmpty())
            parts.append(**part);
    }
    if (parts.isEmpty())
        return QCoreApplication::translate("Testimonial", "Anonymous");
    return parts.join(QLatin1Char(' '));
}

std::optional<QString> Testimonial::formattedDate() const
{
    if (!date)
        return std::nullopt;
    return DateFormatting::displayDate(*date);
}

QString Testimonial::previewText() const
{
    if (!theTestimonial || theTestimonial->isEmpty())
        return QCoreApplication::translate("Testimonial", "No testimonial text");
    constexpr qsizetype limit = 100;
    // Exactly 100 characters pass unchanged; 101 are cut to 100 and gain three dots, so the result
    // can be longer than the limit.
    if (Graphemes::count(*theTestimonial) <= limit)
        return *theTestimonial;
    return Graphemes::prefix(*theTestimonial, limit) + QStringLiteral("...");
}

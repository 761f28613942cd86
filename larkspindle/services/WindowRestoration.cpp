/*
 * Stores the list of open pop-out windows, the user they belonged to and each window's geometry in
 * QSettings, and reads them back. The list is one compact JSON array, while every place is a small
 * group of its own holding a geometry and a maximized flag. Saving the list also prunes the
 * places, so a place outlives the next save only if its item is still listed. Reads tolerate
 * absent or damaged values by returning less, and each setter ends with a sync.
 */
#include "services/WindowRestoration.h"

#include "services/PopoutWindowTracker.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>

namespace {

const QString popoutWindowsKey = QStringLiteral("WindowRestoration/popoutWindows");
const QString popoutWindowsUserKey = QStringLiteral("WindowRestoration/popoutWindowsUser");
const QString mainWindowPlaceKey = QStringLiteral("WindowRestoration/mainWindow");
const QString popoutPlacesGroup = QStringLiteral("WindowRestoration/popoutWindowPlaces");

// A pop-out window's place is kept under its item's key ("post:42").
QString popoutPlaceKey(const ItemWindowData &value)
{
    // Has to stay directly under popoutPlacesGroup, because setPopoutWindows() finds stale places
    // by listing that group's children. For "post:42" the geometry ends up at
    // WindowRestoration/popoutWindowPlaces/post:42/geometry.
    return popoutPlacesGroup + u'/' + PopoutWindowTracker::popoutKey(value.itemType, value.itemId);
}

} // namespace

// m_ownSettings is declared before m_settings, so it is already built when get() is called.
// Settings passed in are not owned and must outlive this object.
WindowRestoration::WindowRestoration(QSettings *settings)
    : m_ownSettings(settings ? nullptr : std::make_unique<QSettings>())
    , m_settings(settings ? settings : m_ownSettings.get())
{
}

// Defined here because the header only forward-declares QSettings, and the unique_ptr needs the
// complete type to delete it.
WindowRestoration::~WindowRestoration() = default;

QList<ItemWindowData> WindowRestoration::popoutWindows() const
{
    const QByteArray text = m_settings->value(popoutWindowsKey).toByteArray();
    // Absent or malformed text parses to a null document, whose array is empty.
    const QJsonArray array = QJsonDocument::fromJson(text).array();
    QList<ItemWindowData> values;
    for (const QJsonValue &entry : array) {
        // Caught per entry, so one that fails to decode does not cost the others.
        try {
            const auto value = decodeRecord<ItemWindowData>(entry);
            if (!values.contains(value))
                values.append(value);
        } catch (const DecodingError &error) {
            qWarning("Not restoring a pop-out window: %s", error.what());
        }
    }
    return values;
}

std::optional<qint64> WindowRestoration::popoutWindowsUser() const
{
    bool ok = false;
    const qint64 user = m_settings->value(popoutWindowsUserKey).toLongLong(&ok);
    // A missing or non-numeric value clears ok, which keeps a stored 0 distinct from no user.
    return ok ? std::optional<qint64>(user) : std::nullopt;
}

void WindowRestoration::setPopoutWindows(const QList<ItemWindowData> &values, std::optional<qint64> user)
{
    QJsonArray array;
    for (const ItemWindowData &value : values)
        array.append(encodeRecord(value));
    m_settings->setValue(popoutWindowsKey, QJsonDocument(array).toJson(QJsonDocument::Compact));
    // Without a user the old key is removed, or the new list would be paired with the previous
    // user.
    if (user)
        m_settings->setValue(popoutWindowsUserKey, *user);
    else
        m_settings->remove(popoutWindowsUserKey);
    // A window the user closed opens at the default size if it ever comes again.
    QStringList kept;
    for (const ItemWindowData &value : values)
        kept << PopoutWindowTracker::popoutKey(value.itemType, value.itemId);
    m_settings->beginGroup(popoutPlacesGroup);
    // Names are relative to the open group, matching popoutKey(); an empty `values` removes every
    // place.
    const QStringList places = m_settings->childGroups();
    for (const QString &place : places) {
        if (!kept.contains(place))
            m_settings->remove(place);
    }
    m_settings->endGroup();
    m_settings->sync();
}

std::optional<WindowPlacement::Place> WindowRestoration::mainWindowPlace() const
{
    return place(mainWindowPlaceKey);
}

void WindowRestoration::setMainWindowPlace(const WindowPlacement::Place &place)
{
    setPlace(mainWindowPlaceKey, place);
}

std::optional<WindowPlacement::Place> WindowRestoration::popoutWindowPlace(const ItemWindowData &value) const
{
    return place(popoutPlaceKey(value));
}

void WindowRestoration::setPopoutWindowPlace(const ItemWindowData &value, const WindowPlacement::Place &place)
{
    setPlace(popoutPlaceKey(value), place);
}

std::optional<WindowPlacement::Place> WindowRestoration::place(const QString &key) const
{
    const QRect geometry = m_settings->value(key + QStringLiteral("/geometry")).toRect();
    // A missing key yields a default QRect, which is invalid, as is one with a width or height
    // below 1.
    if (!geometry.isValid())
        return std::nullopt;
    return WindowPlacement::Place{geometry, m_settings->value(key + QStringLiteral("/maximized")).toBool()};
}

void WindowRestoration::setPlace(const QString &key, const WindowPlacement::Place &place)
{
    m_settings->setValue(key + QStringLiteral("/geometry"), place.geometry);
    m_settings->setValue(key + QStringLiteral("/maximized"), place.maximized);
    m_settings->sync();
}

/*
 * Lists a website's users, each row with an avatar, a name, a role badge and an e-mail address.
 * userListConfig() packs loading, searching, measuring and painting into callbacks that ListColumn
 * calls. Painting does not wait for pictures: it draws what the image source has at that moment,
 * and RowImages::changed repaints the viewport when there is more to show. Those callbacks hold a
 * plain pointer to the RowImages, so it is created before the base class and owned by the view
 * afterwards.
 */
#include "views/users/UserListView.h"

#include "backend/BackendClient.h"
#include "components/list/RowThumbnail.h"
#include "components/list/TextRow.h"
#include "components/widgets/Badge.h"
#include "components/widgets/RecentPixmaps.h"
#include "models/BackendConfig.h"
#include "platform/Theme.h"
#include "components/media/images/ThumbnailImageSource.h"
#include "components/widgets/SelectionSpring.h"

#include <QJsonObject>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionViewItem>

#include <tuple>

namespace {

constexpr int avatarSize = 40;
constexpr int spacing = 12;
constexpr int inset = 4;

QString badgeText(PermissionType type)
{
    return type == PermissionType::Admin ? QObject::tr("Admin") : QObject::tr("User");
}

void paintAvatar(QPainter *painter, const QRect &rect, const WebsiteUser &user, RowImages *avatars,
                 const QPalette &palette)
{
    // Each way out of this function restores the painter. Otherwise the round clip set for a
    // picture would also cut off the name and the badge drawn next.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (const std::optional<QUrl> url = user.profilePictureURL()) {
        // The tile is requested in device pixels so that it stays sharp: an avatar of 40 by 40 on
        // a screen with ratio 2 asks for 80 by 80.
        const ThumbnailImageSource::Result result =
            avatars->source()->tile(*url, rect.size() * painter->device()->devicePixelRatioF(),
                                    painter->device()->devicePixelRatioF());
        if (result.phase == RemoteImage::Phase::Image) {
            QPainterPath circle;
            circle.addEllipse(rect);
            painter->setClipPath(circle);
            painter->drawImage(rect, result.image);
            painter->restore();
            return;
        }
        // Still loading: a small spinner in the avatar's place.
        if (result.phase == RemoteImage::Phase::Empty) {
            const QPixmap spinner = avatars->loadingSpinner(palette);
            // The spinner is centred by its logical size. Its raw pixel size would be twice as
            // large at ratio 2 and put it off centre.
            QRect box(QPoint(0, 0), spinner.deviceIndependentSize().toSize());
            box.moveCenter(rect.center());
            painter->drawPixmap(box, spinner);
            painter->restore();
            return;
        }
    }
    // No picture or a failed one: the initials circle, drawn once per colour
    // (an antialiased circle per row costs far more than a copy).
    const QColor color = UserListView::permissionColor(user.permissionType);
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // The cache is shared by all rows, so its key must name everything the circle depends on:
    // size, colour and pixel ratio. The initials are painted over the copy and stay out of the
    // key, which lets users of one role share a circle.
    static RecentPixmaps<std::tuple<QSize, QRgb, qreal>> circles;
    const QPixmap circle = circles.find({rect.size(), color.rgba(), ratio}, [&] {
        return drawnPixmap(QSizeF(rect.size()), ratio, [&](QPainter &drawing) {
            drawing.setPen(Qt::NoPen);
            drawing.setBrush(color);
            drawing.drawEllipse(QRect(QPoint(0, 0), rect.size()));
        });
    });
    painter->drawPixmap(rect.topLeft(), circle);
    painter->setPen(Qt::white);
    painter->setFont(TextRow::fontOf(Theme::TextStyle::Headline).font);
    painter->drawText(rect, Qt::AlignCenter, user.initials());
    painter->restore();
}

ListColumnConfig<WebsiteUser> userListConfig(qint64 websiteId, BackendClient *client, RowImages *avatars)
{
    // The client is looked up at each load, not when the list is built. A given client is held by
    // pointer and must outlive the list.
    const auto backend = [client]() -> BackendClient & { return client ? *client : backendClient(); };
    ListColumnConfig<WebsiteUser> config;
    config.texts = {QStringLiteral("userListView"), QObject::tr("Users"), QObject::tr("Search users"),
                    QObject::tr("Loading users..."), QObject::tr("No Users"), QStringLiteral("person.2"),
                    QObject::tr("No users have access to this website"), QString(), QString(), QString()};
    config.load = [backend, websiteId]() -> QCoro::Task<QList<WebsiteUser>> {
        // Named locals: g++ 12 mishandles some temporaries that live across a co_await.
        const QString function = QString::fromLatin1("get_website_users");
        QJsonObject parameters;
        parameters.insert(QString::fromLatin1("p_website_id"), websiteId);
        QList<WebsiteUser> users = co_await backend().rpcDecoded<WebsiteUser>(function, parameters);
        co_return users;
    };
    config.matches = &UserListView::matches;
    config.text = [](const WebsiteUser &user) {
        const QString name = user.fullName();
        return name.isEmpty() ? user.email : name;
    };
    config.sizeHint = [](const QStyleOptionViewItem &option, const WebsiteUser &) {
        // Each row has the same height, 40 for the avatar plus 4 above and 4 below, which makes
        // 48. Long texts are shortened, not wrapped, so they never need more.
        return QSize(option.rect.width(), avatarSize + inset * 2);
    };
    config.paint = [avatars](QPainter *painter, const QStyleOptionViewItem &option, const WebsiteUser &user) {
        // The row's colours follow the highlight drawn under it.
        const bool isSelected = option.state & QStyle::State_Selected;
        const QRect rect = option.rect;
        const QRect avatar(rect.left(), rect.top() + (rect.height() - avatarSize) / 2, avatarSize, avatarSize);
        paintAvatar(painter, avatar, user, avatars, option.palette);

        const QString fullName = user.fullName();
        const TextRow::LineFont &nameLine = TextRow::fontOf(Theme::TextStyle::Headline);
        const TextRow::LineFont &emailLine = TextRow::fontOf(Theme::TextStyle::Caption);
        const QFont &nameFont = nameLine.font;
        const QFont &emailFont = emailLine.font;
        const QFontMetrics &nameMetrics = nameLine.metrics;
        const QFontMetrics &emailMetrics = emailLine.metrics;
        // QRect::right() is the last column inside the rectangle, hence the + 1. In a row starting
        // at 0 the avatar covers 0 to 39, and the text begins at 40 + 12 = 52.
        const int left = avatar.right() + 1 + spacing;
        // In a column narrower than the avatar and its gap this would be zero or negative, so it
        // is held at 1 or more.
        const int width = std::max(1, rect.right() + 1 - left);
        // Without a full name the e-mail takes the name's line and there is no second one. With
        // line heights of 20 and 15 the block is 20 + 2 + 15 = 37 high, so in a row of 48 it
        // starts 5 below the top.
        const int textHeight = nameMetrics.height() + (fullName.isEmpty() ? 0 : 2 + emailMetrics.height());
        int y = rect.top() + (rect.height() - textHeight) / 2;

        const QString badge = badgeText(user.permissionType);
        const QSize badgeSize = Badge::sizeFor(badge);
        // The badge and its gap of 6 are set aside before the name is shortened, so a long name
        // gives way and the badge stays whole. With a width of 248 and a badge of 40, the name
        // gets 202.
        const QString name = nameMetrics.elidedText(fullName.isEmpty() ? user.email : fullName, Qt::ElideRight,
                                                    std::max(1, width - badgeSize.width() - 6));
        painter->save();
        // The e-mail's softer colour is worked out against this background, so it has to match
        // what is really drawn under the row.
        const QColor ground = isSelected ? Theme::selectionBackground(option.palette)
                                         : option.palette.color(QPalette::Active, QPalette::Base);
        const QColor text = isSelected ? Theme::selectedText(option.palette) : Theme::text(option.palette);
        const QColor secondary = isSelected ? Theme::dimmed(Theme::selectedText(option.palette), ground)
                                            : Theme::readable(Theme::secondaryText(option.palette), ground);
        painter->setFont(nameFont);
        painter->setPen(text);
        // Measured after shortening, so the badge sits right behind the visible text and not at
        // the column's edge.
        const int nameWidth = nameMetrics.horizontalAdvance(name);
        painter->drawText(QRect(left, y, nameWidth + 1, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, name);
        Badge::paint(painter,
                     QRect(QPoint(left + nameWidth + 6, y + (nameMetrics.height() - badgeSize.height()) / 2),
                           badgeSize),
                     badge, UserListView::permissionColor(user.permissionType),
                     SelectionSprings::forRow(option, isSelected));
        if (!fullName.isEmpty()) {
            // This step must equal the 2 counted in textHeight, or the two lines are no longer
            // centred. The e-mail may use the full width, as no badge shares its line.
            y += nameMetrics.height() + 2;
            painter->setFont(emailFont);
            painter->setPen(secondary);
            painter->drawText(QRect(left, y, width, emailMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              emailMetrics.elidedText(user.email, Qt::ElideRight, width));
        }
        painter->restore();
    };
    return config;
}

} // namespace

// The images are created here because the private constructor needs them for the callbacks before
// its base class exists.
UserListView::UserListView(const Website &website, SectionState<WebsiteUser> &state,
                           UnsavedChangesManager &unsavedChanges, BackendClient *client, QWidget *parent)
    : UserListView(website, state, unsavedChanges, client, new RowImages(), parent)
{
}

UserListView::UserListView(const Website &website, SectionState<WebsiteUser> &state,
                           UnsavedChangesManager &unsavedChanges, BackendClient *client,
                           RowImages *avatars, QWidget *parent)
    : ListColumn<WebsiteUser>(state, unsavedChanges, userListConfig(website.id, client, avatars), parent)
    , m_avatars(avatars)
{
    // Until now the images had no parent. From here on they live as long as the view, which keeps
    // the pointer in the paint callback valid.
    m_avatars->setParent(this);
    // Cleared (the form closed), the list reads nothing again: it only brings
    // the user who was open back into view.
    setReloadsWhenCleared(false);
    // The selection is the whole user: a copy read again with other values highlights no row.
    setHighlightsEqualRow(true);
    // Row widths come from the view's width, so the rows have to be laid out again when the column
    // is resized.
    listView()->setResizeMode(QListView::Adjust);
    listView()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Pictures as they arrive, and the spinner's turns while some still load.
    connect(m_avatars, &RowImages::changed, listView()->viewport(), qOverload<>(&QWidget::update));
}

bool UserListView::matches(const WebsiteUser &user, const QString &lowerSearch)
{
    // The search text must already be in lower case: "Ann" would match nothing, because the name
    // and the address are lowered first. An empty search matches each user.
    return user.fullName().toLower().contains(lowerSearch) || user.email.toLower().contains(lowerSearch);
}

QColor UserListView::permissionColor(PermissionType type)
{
    // The badge and the initials circle both take their colour from here, so they agree within a
    // row.
    return type == PermissionType::Admin ? Theme::blue() : Theme::gray();
}
